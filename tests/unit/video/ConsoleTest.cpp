// The console's rules: windows, relative cursor moves, wrapping and scrolling, clearing,
// inserting and deleting lines, attributes.
#include <gtest/gtest.h>

#include <string>

#include "video/Crt.h"
#include "video/TestScreen.h"

namespace {

// Tests write through the console calls and mostly read the result straight from video memory, so
// a wrong cell shows even where the console's own idea of the cursor is right.
class Console : public ::testing::Test {
protected:
    void SetUp() override { pc::detail::StartHeadlessForTests(); }
    // Takes screen coordinates counted from 1, not window ones: (10, 5) is cell 4 * 80 + 9 = 329.
    // The low byte is the character and the high byte the attribute. Nothing is range checked, so
    // callers must stay within 80 by 25.
    static std::uint16_t At(int col, int row) { return pc::VideoMemory()[(row - 1) * 80 + col - 1]; }
    static char Ch(int col, int row) { return static_cast<char>(At(col, row) & 0xFF); }
    static std::uint8_t Attr(int col, int row) { return static_cast<std::uint8_t>(At(col, row) >> 8); }
    // The cells are read in memory order, so a length that passes column 80 goes on into the next
    // row.
    static std::string Text(int col, int row, int len) {
        std::string s;
        for (int i = 0; i < len; ++i) s += Ch(col + i, row);
        return s;
    }
    // Gives each row its own letter, so a test can tell which row a line came from after a scroll:
    // Fill('A') puts 'E' in screen row 5.
    static void Fill(char c) {
        // The cast to unsigned char keeps a negative char from spreading ones into the attribute
        // byte.
        for (int i = 0; i < 2000; ++i) pc::VideoMemory()[i] = static_cast<std::uint16_t>(0x0700 | static_cast<unsigned char>(c + i / 80));
    }
};

// Both corners are inclusive screen positions counted from 1, so a window of a single cell is
// valid.
struct WindowCase {
    int x1, y1, x2, y2;
    bool valid;
};

TEST_F(Console, WindowValidityAndHoming) {
    const WindowCase cases[] = {
        {3, 5, 16, 23, true},  {1, 1, 80, 25, true},  {80, 25, 80, 25, true},
        {5, 4, 4, 8, false},   {3, 9, 16, 8, false},  {0, 5, 16, 10, false},
        {3, 0, 16, 10, false}, {3, 5, 81, 10, false}, {3, 5, 16, 26, false},
        {3, 5, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
        // Every case starts from the same window with the cursor at screen position 13, 11. No
        // valid case has its corner there, so homing cannot be mistaken for a cursor that stayed
        // put.
        pc::Window(10, 10, 20, 12);
        pc::GotoXY(4, 2);
        pc::Window(c.x1, c.y1, c.x2, c.y2);
        if (c.valid) {
            EXPECT_EQ(pc::WindowLeft(), c.x1);
            EXPECT_EQ(pc::WindowBottom(), c.y2);
            EXPECT_EQ(pc::CursorColumn(), c.x1);
            EXPECT_EQ(pc::CursorRow(), c.y1);
        } else {
            // A refused window must leave all four edges as they were; none of the new corners may
            // be taken over in part.
            EXPECT_EQ(pc::WindowLeft(), 10);
            EXPECT_EQ(pc::WindowTop(), 10);
            EXPECT_EQ(pc::WindowRight(), 20);
            EXPECT_EQ(pc::WindowBottom(), 12);
            EXPECT_EQ(pc::CursorColumn(), 13);  // cursor unmoved
            EXPECT_EQ(pc::CursorRow(), 11);
        }
    }
}

TEST_F(Console, GotoOutsideTheWindowIsIgnored) {
    // This window is 11 columns by 4 rows, which sets the limits for the moves below.
    pc::Window(10, 5, 20, 8);
    pc::GotoXY(3, 2);
    ASSERT_EQ(pc::WhereX(), 3);
    ASSERT_EQ(pc::CursorColumn(), 12);
    ASSERT_EQ(pc::CursorRow(), 6);
    // Each pair breaks a limit in one coordinate while the other is valid. The whole move must be
    // dropped, not just the bad half, and nothing is clamped to the edge.
    const int moves[][2] = {{0, 1}, {1, 0}, {12, 1}, {1, 5}, {-1, 1}, {11, 5}};
    for (const auto& m : moves) {
        pc::GotoXY(m[0], m[1]);
        EXPECT_EQ(pc::WhereX(), 3) << m[0] << "," << m[1];
        EXPECT_EQ(pc::WhereY(), 2) << m[0] << "," << m[1];
    }
    pc::GotoXY(11, 4);  // the window's last cell
    EXPECT_EQ(pc::CursorColumn(), 20);
    EXPECT_EQ(pc::CursorRow(), 8);
}

TEST_F(Console, WritingWrapsAtTheRightEdgeAndScrollsAtTheBottom) {
    Fill('A');
    pc::Window(10, 5, 14, 6);  // 5 x 2
    pc::SetTextAttr(0x1F);
    // Eight characters in a window five wide: five fill the first row, three go to the second, and
    // the cursor waits in column 4.
    pc::Write("12345678");
    EXPECT_EQ(Text(10, 5, 5), "12345");
    EXPECT_EQ(Text(10, 6, 3), "678");
    EXPECT_EQ(pc::WhereX(), 4);
    pc::Write("90abc");  // fills row 2 and wraps past the bottom: the window scrolls
    EXPECT_EQ(Text(10, 5, 5), "67890");
    EXPECT_EQ(Text(10, 6, 5), "abc  ");
    EXPECT_EQ(Attr(14, 6), 0x1F);  // the new line is blank in the current attribute
    EXPECT_EQ(pc::WhereX(), 4);
    EXPECT_EQ(pc::WhereY(), 2);
    // Outside the window nothing moved.
    EXPECT_EQ(Ch(9, 5), 'A' + 4);
    // Columns 9 and 15 and rows 4 and 7 border the window, so a scroll one cell too wide or too
    // high would show here.
    EXPECT_EQ(Ch(15, 6), 'A' + 5);
    EXPECT_EQ(Ch(10, 4), 'A' + 3);
    EXPECT_EQ(Ch(10, 7), 'A' + 6);
}

TEST_F(Console, ControlCharacters) {
    pc::Window(5, 3, 30, 4);
    // The backspace steps back onto the c, so X takes its place.
    pc::Write("abc\bX");
    EXPECT_EQ(Text(5, 3, 3), "abX");
    pc::Write("\r");
    EXPECT_EQ(pc::WhereX(), 1);
    pc::Write("\b\a");  // BS at the left edge and BEL do nothing
    EXPECT_EQ(pc::WhereX(), 1);
    // The backspace neither erased the first cell nor moved the cursor out of the window.
    EXPECT_EQ(Ch(5, 3), 'a');
    pc::WriteLn("Z");
    EXPECT_EQ(pc::WhereX(), 1);
    EXPECT_EQ(pc::WhereY(), 2);
    // Written on the window's bottom row, the text moves up to the top row with the line end, and
    // the cursor stays on the bottom one.
    pc::WriteLn("second");
    // LF at the bottom row scrolls the window.
    EXPECT_EQ(Text(5, 3, 6), "second");
    EXPECT_EQ(pc::WhereY(), 2);
    // The explicit length is needed: built from the literal alone, the string would end at its
    // leading zero byte and be empty.
    pc::Write(std::string("\x00\x04", 2));  // other codes are characters
    EXPECT_EQ(At(5, 4) & 0xFF, 0);
    EXPECT_EQ(At(6, 4) & 0xFF, 4);
}

TEST_F(Console, ClearWindowAndToEndOfLine) {
    Fill('a');
    pc::Window(3, 2, 6, 3);
    pc::SetTextAttr(0x71);
    pc::ClrScr();
    EXPECT_EQ(Text(3, 2, 4), "    ");
    EXPECT_EQ(Text(3, 3, 4), "    ");
    EXPECT_EQ(Attr(6, 3), 0x71);
    // The neighbours just left and right of the window keep the letters of their rows.
    EXPECT_EQ(Ch(2, 2), 'b');
    EXPECT_EQ(Ch(7, 3), 'c');
    EXPECT_EQ(pc::CursorColumn(), 3);
    EXPECT_EQ(pc::CursorRow(), 2);

    Fill('a');
    pc::Window(3, 2, 10, 3);
    // Window position 3, 2 is screen column 5, row 3. Columns 3 and 4 must therefore survive, and
    // the six cells from 5 to 10 are cleared.
    pc::GotoXY(3, 2);
    pc::SetTextAttr(0x1F);
    pc::ClrEol();
    EXPECT_EQ(Text(3, 3, 2), "cc");
    EXPECT_EQ(Text(5, 3, 6), "      ");
    EXPECT_EQ(Attr(10, 3), 0x1F);
    EXPECT_EQ(Ch(11, 3), 'c');
    EXPECT_EQ(pc::WhereX(), 3);  // the cursor stays
}

TEST_F(Console, InsertAndDeleteLinesMoveOnlyTheWindow) {
    Fill('a');  // row r holds 'a' + r - 1
    pc::Window(2, 2, 5, 5);
    pc::GotoXY(2, 2);  // screen row 3
    pc::SetTextAttr(0x1E);
    pc::InsLine();
    EXPECT_EQ(Text(2, 2, 4), "bbbb");
    // The whole window row is blank, including the column left of the cursor: only the cursor's
    // row matters, not its column.
    EXPECT_EQ(Text(2, 3, 4), "    ");
    EXPECT_EQ(Attr(2, 3), 0x1E);
    EXPECT_EQ(Text(2, 4, 4), "cccc");
    EXPECT_EQ(Text(2, 5, 4), "dddd");  // row e went off the window's bottom
    EXPECT_EQ(Ch(2, 6), 'f');
    EXPECT_EQ(Ch(1, 3), 'c');  // columns outside the window stay
    EXPECT_EQ(Ch(6, 3), 'c');
    EXPECT_EQ(pc::WhereY(), 2);

    // Takes the inserted blank row out again. The c and d rows return to their places, but the e
    // row that was pushed out is lost, so the bottom row ends up blank.
    pc::DelLine();
    EXPECT_EQ(Text(2, 3, 4), "cccc");
    EXPECT_EQ(Text(2, 4, 4), "dddd");
    EXPECT_EQ(Text(2, 5, 4), "    ");
    EXPECT_EQ(Ch(2, 6), 'f');
}

TEST_F(Console, AttributeRules) {
    // One call is made per case: TextColor if foreground is set, otherwise TextBackground.
    struct Case {
        std::uint8_t before;
        bool foreground;
        int colour;
        std::uint8_t after;
    };
    // A foreground of 30 is 16 + 14: the 14 fills the low four bits and the 16 turns on bit 0x80,
    // so 0x10 becomes 0x9E. A background of 15 is cut to 7 and leaves that bit alone, so 0x87
    // becomes 0xF7.
    const Case cases[] = {
        {0x10, true, 15, 0x1F},   {0x9F, true, 7, 0x17},   // blink goes with a colour below 16
        {0x10, true, 16 + 14, 0x9E}, {0x17, true, 31, 0x9F},
        {0x07, false, 1, 0x17},   {0x87, false, 15, 0xF7},  // background: low three bits
        {0x1F, false, 8, 0x0F},
    };
    for (const auto& c : cases) {
        pc::SetTextAttr(c.before);
        if (c.foreground) pc::TextColor(c.colour);
        else pc::TextBackground(c.colour);
        // The attribute is converted to int because a stream would print a uint8_t as a character.
        EXPECT_EQ(pc::TextAttr(), c.after) << std::hex << int(c.before) << " " << std::dec << c.colour;
    }
}

TEST_F(Console, VideoModeAndCursorShape) {
    pc::Write("x");
    // Bit 0x20 in the start line hides the cursor, which gives the mode set below something to
    // undo.
    pc::SetCursorShape(0x20, 0);
    pc::SetVideoMode(7);
    EXPECT_EQ(pc::VideoMode(), 7);
    // The mode set wiped the x: the cell is a blank in attribute 0x07, and the cursor is back in
    // column 1.
    EXPECT_EQ(At(1, 1), 0x0720);
    EXPECT_EQ(pc::CursorColumn(), 1);
    std::uint8_t s, e;
    pc::GetCursorShape(s, e);
    EXPECT_FALSE(s & 0x20);  // the BIOS mode set brings the cursor back
    pc::SetCursorPosition(81, 1);  // off the screen: ignored
    EXPECT_EQ(pc::CursorColumn(), 1);
    // The last cell of the screen is still accepted, so the limits are 80 and 25 themselves.
    pc::SetCursorPosition(80, 25);
    EXPECT_EQ(pc::CursorColumn(), 80);
    EXPECT_EQ(pc::CursorRow(), 25);
}

}  // namespace
