// ScreenKit in-process on the headless screen: colour schemes, windows, text output, boxes,
// the screen stack, the line editors and the Yes/No box. Keys are pushed into the keyboard
// buffer before each dialog runs.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Harness.h"
#include "ScreenKit.h"
#include "video/Crt.h"

namespace {

// A screen cell is one 16-bit word with the character in the low byte and the attribute in the
// high byte. Columns and rows count from 1, 80 cells to a row, so (1, 1) is cell 0 and (80, 25) is
// cell 1999.
std::uint8_t Char(int x, int y) { return static_cast<std::uint8_t>(VideoPointer[(y - 1) * 80 + (x - 1)] & 0xFF); }
std::uint8_t Attr(int x, int y) { return static_cast<std::uint8_t>(VideoPointer[(y - 1) * 80 + (x - 1)] >> 8); }
// Cells are read one after another with no stop at column 80, so a length that passes the end of
// the row goes on into the next one.
std::string Text(int x, int y, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += static_cast<char>(Char(x + i, y));
    return s;
}

// Each test starts from the suite's start-up state and a screen whose row r is filled with the
// letter 'a' + r - 1 in attribute 1Fh.
class ScreenKitTest : public ::testing::Test {
protected:
    void SetUp() override { StartLibrary(false); }

    // ScreenKit keeps its state in globals that outlive a test, so they are set again here.
    // InitWindowTable must come after ListHeight and CurrentWindow, since it works out the windows
    // from the one and selects the other again. The fill is last, so that it covers whatever
    // start-up left on the screen.
    void StartLibrary(bool mono) {
        StartHeadlessScreen(mono);
        StartScreenKit();
        ScreenRows = 25;
        ScreenStackTop = 1;
        ScreenStackOverflow = 0;
        ListHeight = 19;
        CurrentWindow = 0;
        InitWindowTable();
        LastKey = 0;
        // Row 1 is filled with 'a' and row 25 with 'y', so an untouched cell tells which row it
        // belongs to and a cell copied to the wrong row shows up.
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x)
                VideoPointer[(y - 1) * 80 + (x - 1)] = static_cast<std::uint16_t>(0x1F00 | ('a' + (y - 1)));
    }
};

// --- colours and windows ------------------------------------------------------------------

TEST_F(ScreenKitTest, SchemesGiveTheirAttributes) {
    // The word forms hold the attribute in the high byte: 1Fh becomes 1F00h. The mono shadow also
    // has a character in its low byte, B0h, while the colour shadow is an attribute alone. B000h
    // and B800h are the PC's monochrome and colour text segments.
    const struct {
        void (*scheme)();
        std::uint8_t normal, reverse, heading;
        std::uint16_t normalWord, barWord, shadow, segment;
    } cases[] = {
        {SetMonoScheme, 0x07, 0x70, 0x0F, 0x0700, 0x7000, 0x07B0, 0xB000},
        {SetColourScheme, 0x1F, 0x71, 0x1B, 0x1F00, 0x7100, 0x0800, 0xB800},
    };
    // Choosing a scheme sets the values; the Use... calls then put one of them into the current
    // text attribute.
    for (const auto& c : cases) {
        c.scheme();
        UseNormalColours();
        EXPECT_EQ(pc::TextAttr(), c.normal);
        UseReverseColours();
        EXPECT_EQ(pc::TextAttr(), c.reverse);  // background 15 shows as light grey
        UseHeadingColours();
        EXPECT_EQ(pc::TextAttr(), c.heading);
        EXPECT_EQ(NormalAttrWord, c.normalWord);
        EXPECT_EQ(BarAttrWord, c.barWord);
        EXPECT_EQ(ShadowAttr, c.shadow);
        EXPECT_EQ(VideoSegment, c.segment);
    }
}

TEST_F(ScreenKitTest, WindowTableFollowsTheListHeight) {
    // Left, top, right and bottom for a list height of 19. Windows 1 to 5 end at row 4 + 19 = 23,
    // whatever row they start on; window 0 is the whole screen.
    const int expected[6][4] = {{1, 1, 80, 25}, {3, 5, 16, 23}, {18, 5, 56, 23},
                                {56, 8, 78, 23}, {3, 5, 56, 23}, {2, 3, 78, 23}};
    for (int n = 0; n < 6; ++n) {
        SelectWindow(static_cast<std::uint8_t>(n));
        EXPECT_EQ(CurrentWindow, n);
        EXPECT_EQ(pc::WindowLeft(), expected[n][0]) << n;
        EXPECT_EQ(pc::WindowTop(), expected[n][1]) << n;
        EXPECT_EQ(pc::WindowRight(), expected[n][2]) << n;
        EXPECT_EQ(pc::WindowBottom(), expected[n][3]) << n;
        EXPECT_EQ(pc::WhereX(), 1);
        EXPECT_EQ(pc::WhereY(), 1);
    }
    // InitWindowTable selects the current window again with the new height.
    ListHeight = 10;
    // The cursor is moved away from the corner so that its return to column 1 proves that the
    // window was selected again. The bottom row is now 4 + 10 = 14.
    SelectWindow(2);
    pc::GotoXY(4, 3);
    InitWindowTable();
    EXPECT_EQ(pc::WindowBottom(), 14);
    EXPECT_EQ(pc::WhereX(), 1);
}

TEST_F(ScreenKitTest, WindowsOfAnEmptyListCannotBeSelectedButAreRecorded) {
    ListHeight = 0;  // as in the configuration editor: windows 1 to 5 end at row 4
    SelectWindow(0);
    InitWindowTable();
    // The cursor position serves as a marker: selecting a window puts the cursor at (1, 1), so
    // finding it still at (7, 9) means that the selection had no effect.
    pc::GotoXY(7, 9);
    // These windows start at row 5 or 8 but would end at row 4, so the whole screen stays in force
    // and the bottom remains 25. CurrentWindow takes the new number all the same.
    for (std::uint8_t n : {1, 2, 3, 4}) {
        SelectWindow(n);
        EXPECT_EQ(CurrentWindow, n);
        EXPECT_EQ(pc::WindowBottom(), 25) << int(n);
        EXPECT_EQ(pc::WhereX(), 7) << int(n);
        EXPECT_EQ(pc::WhereY(), 9) << int(n);
    }
    SelectWindow(5);  // rows 3 to 4 are still a window
    EXPECT_EQ(pc::WindowTop(), 3);
    EXPECT_EQ(pc::WindowBottom(), 4);
}

// --- writing ------------------------------------------------------------------------------

TEST_F(ScreenKitTest, WriteAtWritesNumberAndTextAndKeepsTheWindow) {
    // NoNumber leaves out the number and the blank after it. Zero is an ordinary number and is
    // shown.
    const struct {
        std::int32_t number;
        const char* shown;
    } cases[] = {{NoNumber, "Text"}, {0, "0 Text"}, {-5, "-5 Text"}, {1234567, "1234567 Text"}};
    int row = 2;
    for (const auto& c : cases) {
        SelectWindow(2);
        pc::GotoXY(3, 3);
        UseHeadingColours();
        // Column 60 lies outside window 2, which spans columns 18 to 56, so the position is one on
        // the screen and not in the window. The text takes the current colours, here the heading's
        // 1Bh.
        WriteAt(60, row, c.number, "Text");
        const std::string shown = c.shown;
        EXPECT_EQ(Text(60, row, static_cast<int>(shown.size())), shown);
        EXPECT_EQ(Attr(60, row), 0x1B);
        // The cell right after the text keeps its fill letter: WriteAt neither adds a blank nor
        // clears the rest of the row.
        EXPECT_EQ(Char(60 + static_cast<int>(shown.size()), row), 'a' + row - 1) << c.shown;
        EXPECT_EQ(pc::WindowLeft(), 18);
        EXPECT_EQ(pc::WindowBottom(), 23);
        // The window is back but the cursor is not: it was at (3, 3) before the call and stands at
        // (1, 1) after it. A caller that needs its position must set it again.
        EXPECT_EQ(pc::WhereX(), 1);
        EXPECT_EQ(pc::WhereY(), 1);
        ++row;
    }
}

TEST_F(ScreenKitTest, PaintAttrKeepsCharactersAndRunsIntoTheNextRow) {
    // Four cells from column 79 of row 3 are columns 79 and 80 of that row and columns 1 and 2 of
    // row 4. The checks after them cover the neighbour on either side.
    PaintAttr(79, 3, 4, BarAttrWord);
    EXPECT_EQ(VideoPointer[2 * 80 + 78], 0x7100 | 'c');
    EXPECT_EQ(VideoPointer[2 * 80 + 79], 0x7100 | 'c');
    EXPECT_EQ(VideoPointer[3 * 80 + 0], 0x7100 | 'd');
    EXPECT_EQ(VideoPointer[3 * 80 + 1], 0x7100 | 'd');
    EXPECT_EQ(VideoPointer[3 * 80 + 2], 0x1F00 | 'd');
    EXPECT_EQ(VideoPointer[2 * 80 + 77], 0x1F00 | 'c');
    // A word with a low byte is ORed into the character.
    PaintAttr(1, 1, 1, 0x0702);
    // The attribute is replaced, 1Fh by 07h, while the low byte is combined: 61h | 02h = 63h, so
    // the 'a' becomes a 'c'.
    EXPECT_EQ(VideoPointer[0], 0x0700 | ('a' | 0x02));
    // Cells past the end of the screen are left alone.
    PaintAttr(79, 25, 5, 0x4000);
    // Two of the five cells exist, columns 79 and 80 of the last row; the other three would lie
    // beyond the screen.
    EXPECT_EQ(Attr(80, 25), 0x40);
}

// --- boxes --------------------------------------------------------------------------------

TEST_F(ScreenKitTest, FrameTwoColumnsWideHasOnlyCornersAndSides) {
    UseReverseColours();
    // Window 1 is selected first to show that DrawFrame works in screen coordinates and does not
    // put the old window back.
    SelectWindow(1);
    DrawFrame(10, 5, 11, 8);
    // Codes of the double-line box characters: 201, 187, 200 and 188 are the corners and 186 the
    // side. Columns 10 and 11 are both taken by corners, which leaves no cell for the horizontal
    // line, 205.
    EXPECT_EQ(Char(10, 5), 201);
    EXPECT_EQ(Char(11, 5), 187);
    for (int y : {6, 7}) {
        EXPECT_EQ(Char(10, y), 186);
        EXPECT_EQ(Char(11, y), 186);
    }
    EXPECT_EQ(Char(10, 8), 200);
    EXPECT_EQ(Char(11, 8), 188);
    EXPECT_EQ(Attr(10, 5), 0x71);
    EXPECT_EQ(Char(12, 5), 'e');
    EXPECT_EQ(Char(9, 8), 'h');
    EXPECT_EQ(Char(10, 9), 'i');
    EXPECT_EQ(pc::WindowLeft(), 1);  // the whole screen stays the window
    EXPECT_EQ(pc::WindowBottom(), 25);
}

TEST_F(ScreenKitTest, OpenBoxDrawsInOrderAndLeavesTheInteriorAsWindow) {
    UseHeadingColours();  // "Cancel" is written in the colours current before the box
    // The title has 34 characters and is cut to "A title that is longer than th". It starts at
    // column 23, and the interior ends at column 49, which leaves 27 cells. The remaining " th"
    // wraps to the interior's first column, 22, on row 12.
    OpenBox(21, 10, 50, 13, "A title that is longer than thirty", true);
    EXPECT_EQ(Text(45, 25, 6), "Cancel");
    EXPECT_EQ(Attr(45, 25), 0x1B);
    EXPECT_EQ(Text(23, 11, 27), "A title that is longer than");
    EXPECT_EQ(Text(22, 12, 4), " th ");  // the title is cut at 30 and wraps in the interior
    EXPECT_EQ(Attr(23, 11), 0x71);
    EXPECT_EQ(pc::TextAttr(), 0x1F);
    EXPECT_EQ(pc::WindowLeft(), 22);
    EXPECT_EQ(pc::WindowTop(), 11);
    EXPECT_EQ(pc::WindowRight(), 49);
    EXPECT_EQ(pc::WindowBottom(), 12);
    EXPECT_EQ(ScreenStackTop, 2);
    // The "Cancel" cells on row 25 turn back to 'y' as well, so OpenBox must save the screen
    // before it writes that word. Calling RestoreScreen is how a caller closes the box.
    RestoreScreen();
    EXPECT_EQ(Text(45, 25, 6), "yyyyyy");
    EXPECT_EQ(Text(21, 10, 30), std::string(30, 'j'));
    EXPECT_EQ(ScreenStackTop, 1);
}

// Outside the fixture, whose SetUp starts in colour and fills the screen with letters. The state
// that the drawing needs is therefore set by hand here.
TEST(ScreenKitMono, ShadowIsShadeInTheCurrentAttribute) {
    StartHeadlessScreen(true);
    SetMonoScheme();
    InitVideoPointer();
    ScreenRows = 25;
    ScreenStackTop = 1;
    pc::Window(1, 1, 80, 25);
    // The screen is cleared in 07h and the attribute is then changed to 0Fh, so a shadow cell,
    // 0FB0h, differs from a cleared one, 0720h, in both bytes.
    pc::SetTextAttr(0x07);
    pc::ClrScr();
    pc::SetTextAttr(0x0F);
    // The shadow lies one cell right of and below the box: column 11 on rows 6 and 7, and row 8
    // from column 6 to 11. ShadowAttr is 07B0h here; its character B0h is used, but the attribute
    // comes from the current text colour. The last three checks are cells just outside that shape.
    DrawShadow(5, 5, 10, 7, ShadowAttr);
    for (int y = 6; y <= 7; ++y) EXPECT_EQ(VideoPointer[(y - 1) * 80 + 10], 0x0FB0) << y;
    for (int x = 6; x <= 11; ++x) EXPECT_EQ(VideoPointer[7 * 80 + (x - 1)], 0x0FB0) << x;
    EXPECT_EQ(VideoPointer[7 * 80 + 4], 0x0720);
    EXPECT_EQ(VideoPointer[7 * 80 + 11], 0x0720);
    EXPECT_EQ(VideoPointer[4 * 80 + 10], 0x0720);
}

TEST_F(ScreenKitTest, MessageBoxEndsOnAnyKeyAndSelectsWindowOne) {
    // F1 arrives as two reads, 0 and 59. A box that took just the 0 would leave the 59 to be read
    // in place of 'x'.
    PushKeys("<F1>x");
    MessageBox("Error Reading", "Source File");
    EXPECT_EQ(Text(21, 10, 30), std::string(30, 'j'));
    EXPECT_EQ(ScreenStackTop, 1);
    EXPECT_EQ(CurrentWindow, 1);
    EXPECT_EQ(pc::WindowLeft(), 3);
    EXPECT_EQ(pc::ReadKey(), 'x');  // the extended key was taken whole
}

// --- screen stack -------------------------------------------------------------------------

TEST_F(ScreenKitTest, RestoreWithNothingSavedCopiesSlotOneAgain) {
    SaveScreen();
    // A value that differs from the fill in character and attribute, so the restore has something
    // to undo.
    VideoPointer[0] = 0x4F41;
    RestoreScreen();
    EXPECT_EQ(ScreenStackTop, 1);
    EXPECT_EQ(VideoPointer[0], 0x1F00 | 'a');
    VideoPointer[0] = 0x4F41;
    // The stack is already empty, but slot one still holds its copy and is used again.
    // ScreenStackTop stays at 1 and does not drop below it.
    RestoreScreen();
    EXPECT_EQ(ScreenStackTop, 1);
    EXPECT_EQ(VideoPointer[0], 0x1F00 | 'a');
}

TEST_F(ScreenKitTest, AFifthSaveIsIgnoredAndTheRestoresStillPairUp) {
    // The top left cell is changed after each save, so save n holds what level n - 1 wrote, and
    // the first save holds the original fill.
    for (int level = 1; level <= 5; ++level) {
        SaveScreen();
        VideoPointer[0] = static_cast<std::uint16_t>(0x0700 | ('0' + level));
    }
    // ScreenStackTop is the next free slot: it starts at 1 and is 5 once the four slots are full.
    // Saves beyond that are counted in ScreenStackOverflow, so that the matching restores can be
    // skipped.
    EXPECT_EQ(ScreenStackTop, 5);
    EXPECT_EQ(ScreenStackOverflow, 1);
    RestoreScreen();  // the fifth box: nothing to bring back
    EXPECT_EQ(VideoPointer[0], 0x0700 | '5');
    // Level 4 brings back the '3', level 3 the '2', and level 1 the 'a' of the fill. Without the
    // overflow count, the fifth box's restore would already have used up slot four and the pairs
    // would be off by one.
    for (int level = 4; level >= 1; --level) {
        RestoreScreen();
        const std::uint16_t below = level == 1 ? (0x1F00 | 'a') : static_cast<std::uint16_t>(0x0700 | ('0' + level - 1));
        EXPECT_EQ(VideoPointer[0], below) << level;
    }
    EXPECT_EQ(ScreenStackTop, 1);
    EXPECT_EQ(ScreenStackOverflow, 0);
}

// --- small operations ---------------------------------------------------------------------

TEST_F(ScreenKitTest, CursorShapeIsKeptAndHidden) {
    std::uint8_t start = 0, end = 0;
    SetCursorShape(6, 7);
    // The shape has to be saved while it is still visible, since ShowCursor brings back the saved
    // one, 6 to 7. A start value of 20h is the bit that turns the PC's text cursor off.
    SaveCursorShape();
    HideCursor();
    pc::GetCursorShape(start, end);
    EXPECT_EQ(start, 0x20);
    EXPECT_EQ(end, 0);
    ShowCursor();
    pc::GetCursorShape(start, end);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 7);
}

TEST(ScreenKitNames, NameIsUsable) {
    const struct {
        const char* name;
        bool usable;
    } cases[] = {{"", false}, {".DWG", false}, {".", false}, {"A.DWG", true}, {"A", true}};
    for (const auto& c : cases) {
        // A marker that shows whether LastKey was touched. A name with nothing before its dot sets
        // it to 27, the code of Esc, so code that looks at LastKey treats it like a cancelled
        // entry; a usable name leaves it alone.
        LastKey = 'x';
        EXPECT_EQ(NameIsUsable(c.name), c.usable) << c.name;
        EXPECT_EQ(LastKey, c.usable ? 'x' : 27) << c.name;
    }
}

TEST(ScreenKitNames, StripTailAndCompactMask) {
    // The tail's length is taken off the end: 13 - 5 leaves the eight characters of "C:\\ACAD\\".
    // A tail longer than the text gives an empty string.
    EXPECT_EQ(StripTail("C:\\ACAD\\*.DWG", "*.DWG"), "C:\\ACAD\\");
    EXPECT_EQ(StripTail("*.*", "*.*"), "");
    EXPECT_EQ(StripTail("AB", "ABC"), "");
    EXPECT_EQ(StripTail("C:\\ACAD\\", ""), "C:\\ACAD\\");

    // In a mask with an extension, whatever follows a star in either part is dropped: "AB*CD.D*G"
    // becomes "AB*.D*". Without a dot, or with nothing after it, the mask stays as it is. A name
    // part of nine letters is cut to eight.
    const struct {
        const char* mask;
        const char* compact;
    } masks[] = {
        {"AB*CD.D*G", "AB*.D*"}, {"*.*", "*.*"},       {"AB*CD", "AB*CD"}, {"AB*CD.", "AB*CD."},
        {"A?C.DWG", "A?C.DWG"},  {"*AB.*XY", "*.*"},   {"ABC.D", "ABC.D"}, {"", ""},
        {"ABCDEFGHI.DW", "ABCDEFGH.DW"},
    };
    for (const auto& m : masks) {
        // CompactMask changes its argument in place, so it works on a copy of the table's text.
        BoundedString<12> mask = m.mask;
        CompactMask(mask);
        EXPECT_EQ(mask.view(), m.compact) << m.mask;
    }
}

TEST(ScreenKitNames, ErrorMessages) {
    EXPECT_EQ(ErrorMessage(100), "Disk Read Error ");
    EXPECT_EQ(ErrorMessage(101), "Disk Write Error ");
    EXPECT_EQ(ErrorMessage(8), ErrorMessage(1005));
    EXPECT_EQ(ErrorMessage(105), "File Not Open For OutPut");
    EXPECT_EQ(ErrorMessage(1007), "Can't Copy File Onto Itself");
    // Numbers without a text of their own, among them neighbours of known ones such as 99 and 7,
    // give the general heading.
    for (std::uint16_t unknown : {7, 99, 159, 163, 1000, 1009})
        EXPECT_EQ(ErrorMessage(unknown), "ERROR:") << unknown;
    // The result says whether the code is an error and does not depend on the flag: 0 gives false
    // with it set, 2 gives true with it clear.
    EXPECT_FALSE(ReportError(0, true));
    EXPECT_TRUE(ReportError(2, false));
}

// --- the file-name editor -----------------------------------------------------------------

struct EditCase {
    const char* start;
    bool wildcards;
    const char* keys;
    const char* result;  // the caller's string afterwards
    // 0 after Enter with a usable name; 27 after Esc, and also after Enter when the name part is
    // empty.
    int lastKey;
    const char* field;   // the 12 cells of the field at screen column 23 of row 12
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// EditCase. It makes a failing case show its start text and keys.
void PrintTo(const EditCase& c, std::ostream* os) { *os << '"' << c.start << "\" then " << c.keys; }

// Takes over the fixture's SetUp, so every case begins with a fresh screen and ScreenKit state.
class EditLineTest : public ScreenKitTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditLineTest, Edits) {
    const EditCase& c = GetParam();
    BoundedString<12> text = c.start;
    // The box is opened with the same corners that EditLine gets, since EditLine edits inside a
    // frame that is already there. The field begins two columns in from the left edge, 21 + 2 =
    // 23, on the row above the bottom line.
    OpenBox(21, 10, 50, 13, "Name:", true);
    PushKeys(c.keys);
    EditLine(21, 10, 50, 13, text, 12, c.wildcards);
    EXPECT_EQ(text.view(), c.result);
    // Through unsigned char first, so that a code above 127 would not turn negative where char is
    // signed.
    EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(LastKey)), c.lastKey);
    EXPECT_EQ(Text(23, 12, 12), c.field);
    // The first and last of the field's twelve cells, columns 23 and 34, have the normal colours;
    // column 35 already belongs to the box.
    EXPECT_EQ(Attr(23, 12), 0x1F);
    EXPECT_EQ(Attr(34, 12), 0x1F);
    EXPECT_EQ(Attr(35, 12), 0x71);
    std::uint8_t start = 0, end = 0;
    pc::GetCursorShape(start, end);
    EXPECT_EQ(start, 0x20);  // hidden again
    // The scripts here have no <idle>, so the first wait releases the whole script, and a key that
    // EditLine did not read would still be in the buffer.
    EXPECT_FALSE(pc::KeyPressed()) << "keys left over";
}

// Editing starts in insert mode at the first character. A text without a dot is shown with one,
// and a closing dot is dropped from the result. Inserting into a full name pushes its eighth
// character out: X at the third place makes ABCDEFGH into ABXCDEFG. In overwrite mode XYZ over
// AB.DWG replaces A and B, steps over the dot and replaces D, giving XY.ZWG. Del on "A.B" leaves
// ".B" on the screen, which is no usable name, so the caller keeps "A.B" and LastKey is 27.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditLineTest,
    ::testing::Values(
        EditCase{".DWG", false, "HOUSE<Enter>", "HOUSE.DWG", 0, "HOUSE.DWG   "},
        EditCase{".DWG", false, "<Enter>", ".DWG", 27, ".DWG        "},
        EditCase{"", false, "abc<Enter>", "ABC", 0, "ABC.        "},
        EditCase{"ABC", false, "<Enter>", "ABC", 0, "ABC.        "},
        EditCase{"", false, "a b+c,/:;<lt>=>|\\<Enter>", "ABC", 0, "ABC.        "},
        EditCase{"", false, "A*B?.?*<Enter>", "AB", 0, "AB.         "},
        EditCase{"", true, "A*B?.?*<Enter>", "A*B?.?*", 0, "A*B?.?*     "},
        EditCase{"", false, "!#$%&'()<Enter>", "!#$%&'()", 0, "!#$%&'().   "},
        EditCase{"", false, "-[]^_{}~<Enter>", "-[]^_{}~", 0, "-[]^_{}~.   "},
        EditCase{"", false, "@\"`09AZ<Enter>", "@\"`09AZ", 0, "@\"`09AZ.    "},
        // Insert mode: a ninth name character typed on the dot starts the extension.
        EditCase{"ABCDEFGH.DWG", false, "<End><Left><Left><Left><Left>X<Enter>", "ABCDEFGH.XDW", 0, "ABCDEFGH.XDW"},
        EditCase{"ABCDEFGH.DWG", false, "<Right><Right>X<Enter>", "ABXCDEFG.DWG", 0, "ABXCDEFG.DWG"},
        EditCase{"AB.DWG", false, "<Right><Right><Right>X<Enter>", "AB.XDW", 0, "AB.XDW      "},
        // The last position: insert mode can place a character there, overwrite mode cannot.
        EditCase{"ABCDEFGH.DWG", false, "<End><Left>Z<Enter>", "ABCDEFGH.DWZ", 0, "ABCDEFGH.DWZ"},
        EditCase{"ABCDEFGH.DWG", false, "<Ins><End><Left>ZY<Enter>", "ABCDEFGH.DWG", 0, "ABCDEFGH.DWG"},
        // Overwrite mode never lengthens the name part.
        EditCase{"AB.DWG", false, "<Ins>XYZ<Enter>", "XY.ZWG", 0, "XY.ZWG      "},
        EditCase{"AB.D", false, "<Ins><End>QRS<Enter>", "AB.DQR", 0, "AB.DQR      "},
        EditCase{"ABCDEFGH", false, "<Ins>12345678ABCD<Enter>", "12345678.AB", 0, "12345678.AB "},
        // Backspace and Del do not touch the dot.
        EditCase{"AB.DWG", false, "<Right><Right><Right><BS><Enter>", "AB.DWG", 0, "AB.DWG      "},
        EditCase{"ABC.DWG", false, "<Right><Right><BS><Enter>", "AC.DWG", 0, "AC.DWG      "},
        EditCase{"ABC.DWG", false, "<BS><Enter>", "ABC.DWG", 0, "ABC.DWG     "},
        EditCase{"AB.DWG", false, "<Right><Right><Del>X<Enter>", "AB.XDW", 0, "AB.XDW      "},
        EditCase{"ABC.DWG", false, "<Del><Enter>", "BC.DWG", 0, "BC.DWG      "},
        EditCase{"AB.DWG", false, "<End><Del><Enter>", "AB.DWG", 0, "AB.DWG      "},
        EditCase{"A.B", false, "<Del><Enter>", "A.B", 27, ".B          "},
        EditCase{"AB.DWG", false, "<End><BS><BS><BS><Enter>", "AB", 0, "AB.         "},
        // The dot key steps over the dot, or home when the cursor is past it.
        EditCase{"ABC.DWG", false, "<Right>.X<Enter>", "ABC.XDW", 0, "ABC.XDW     "},
        EditCase{"ABC.DWG", false, "<End>.X<Enter>", "XABC.DWG", 0, "XABC.DWG    "},
        // Esc and unknown extended keys.
        EditCase{"ABC.DWG", false, "XY<Esc>", "ABC.DWG", 27, "XYABC.DWG   "},
        EditCase{"ABC.DWG", false, "<F1><PgDn><Up>Q<Enter>", "QABC.DWG", 0, "QABC.DWG    "}));

TEST_F(ScreenKitTest, EditLineShowsTheModeOnTheFrame) {
    BoundedString<12> text = "A.B";
    OpenBox(21, 10, 50, 13, "Name:", true);
    PushKeys("<Ins><Esc>");
    EditLine(21, 10, 50, 13, text, 12, false);
    EXPECT_EQ(Text(22, 13, 3), "Ovr");
    EXPECT_EQ(Attr(22, 13), 0x71);
    // The mode name takes three cells of the bottom line, columns 22 to 24; the next one still
    // shows the frame.
    EXPECT_EQ(Char(25, 13), 205);
    // The first edit ended in overwrite mode. The second shows "Ins" again, so the mode belongs to
    // a single call and is not carried over.
    OpenBox(21, 10, 50, 13, "Name:", true);
    PushKeys("<Esc>");
    EditLine(21, 10, 50, 13, text, 12, false);
    EXPECT_EQ(Text(22, 13, 3), "Ins");
}

// --- the plain field editor ---------------------------------------------------------------

TEST_F(ScreenKitTest, EditFieldEndsAndRedrawsRightAligned) {
    // Up and Down end the edit and leave their scan codes, 72 and 80, in LastKey; Enter leaves 0
    // and Esc 27. Unlike the file-name editor, this one keeps lower case. In the last case
    // <Right><BS> removes the A, and xy then overwrites BC.
    const struct {
        const char* start;
        const char* keys;
        const char* result;
        int lastKey;
    } cases[] = {
        {"C:\\ACAD", "<End>\\sub<Down>", "C:\\ACAD\\sub", 80},
        {"C:\\ACAD", "<End>\\sub<Up>", "C:\\ACAD\\sub", 72},
        {"C:\\ACAD", "<Home><Del><Del>d:<Enter>", "d:\\ACAD", 0},
        {"C:\\ACAD", "XYZ<Esc>", "C:\\ACAD", 27},
        {"ABC", "<Right><BS><Ins>xy<Enter>", "xy", 0},
    };
    int row = 3;
    for (const auto& c : cases) {
        BoundedString<79> text = c.start;
        PushKeys(c.keys);
        // The right edge, 75, is one past the field: its 65 cells are columns 10 to 74.
        EditField(10, row, 75, row, text, 65);
        EXPECT_EQ(text.view(), c.result) << c.keys;
        EXPECT_EQ(static_cast<int>(LastKey), c.lastKey) << c.keys;
        const std::string value = c.result;
        const int length = static_cast<int>(value.size());
        // The final text is moved to the right end of the field with blanks before it. The eleven
        // characters of "C:\\ACAD\\sub" follow 54 blanks and start at column 75 - 11 = 64.
        EXPECT_EQ(Text(10, row, 65 - length), std::string(static_cast<std::size_t>(65 - length), ' ')) << c.keys;
        EXPECT_EQ(Text(75 - length, row, length), value) << c.keys;
        EXPECT_EQ(Attr(10, row), 0x71);
        EXPECT_EQ(Attr(74, row), 0x71);
        // The field itself stays in the reverse colours, while the text attribute goes back to
        // normal for whatever is written next.
        EXPECT_EQ(pc::TextAttr(), 0x1F);
        ++row;
    }
}

TEST_F(ScreenKitTest, EditFieldLastPosition) {
    const struct {
        const char* keys;
        const char* result;
    } cases[] = {
        {"<End><Left>Z<Enter>", "ABCDEFGHIZ"},        // insert: placed, the last one pushed out
        {"<Ins><End><Left>Z<Enter>", "ABCDEFGHIJ"},   // overwrite: only the cursor moves
        {"<Ins><End><Left><Left>Z<Enter>", "ABCDEFGHZJ"},
    };
    for (const auto& c : cases) {
        // The text has ten characters, exactly the limit passed to EditField, so the field is full
        // from the start. <End><Left> puts the cursor on the J.
        BoundedString<79> text = "ABCDEFGHIJ";
        PushKeys(c.keys);
        EditField(10, 5, 21, 5, text, 10);
        EXPECT_EQ(text.view(), c.result) << c.keys;
    }
}

// A text longer than the field is edited by the first maxLen characters, the part the field
// holds; the cell past the field and the rest of the row are never written.
TEST_F(ScreenKitTest, EditFieldHoldsATextLongerThanItsField) {
    // The text has 15 characters and the field ten. Enter and Down return what was edited, so K to
    // O are lost even if nothing was typed. Esc leaves the caller's 15 characters alone, although
    // the field shows ten. With the cursor past the tenth character there is no room, and XY is
    // ignored.
    const struct {
        const char* keys;
        const char* result;
        const char* shown;  // the field's ten cells afterwards
    } cases[] = {
        {"<Enter>", "ABCDEFGHIJ", "ABCDEFGHIJ"},
        {"<Esc>", "ABCDEFGHIJKLMNO", "ABCDEFGHIJ"},
        {"Q<Down>", "QABCDEFGHI", "QABCDEFGHI"},
        {"<End>XY<Enter>", "ABCDEFGHIJ", "ABCDEFGHIJ"},
        {"<End><BS><Enter>", "ABCDEFGHI", " ABCDEFGHI"},
    };
    int row = 3;
    for (const auto& c : cases) {
        BoundedString<79> text = "ABCDEFGHIJKLMNO";
        PushKeys(c.keys);
        EditField(10, row, 20, row, text, 10);
        EXPECT_EQ(text.view(), c.result) << c.keys;
        EXPECT_EQ(Text(10, row, 10), c.shown) << c.keys;
        const char untouched = static_cast<char>('a' + row - 1);
        EXPECT_EQ(Text(1, row, 9), std::string(9, untouched)) << c.keys;
        // Columns 20 to 80 are 61 cells; the field ends at column 19.
        EXPECT_EQ(Text(20, row, 61), std::string(61, untouched)) << c.keys;
        EXPECT_EQ(Attr(20, row), 0x1F) << c.keys;
        ++row;
    }
}

// --- the Yes/No box -----------------------------------------------------------------------
// The box is closed before AskYesNo returns. With the four slots of the screen stack in use
// its save is not stored and its restore leaves the screen, so the answer stays visible.

TEST_F(ScreenKitTest, AskYesNoEchoesTheAnswer) {
    // Other keys are ignored until one answers: in the first case q and F1 are passed over and Esc
    // means No. A lower-case y is recorded as 'Y', and Enter is no answer. The echo is padded to
    // four cells.
    const struct {
        const char* keys;
        char lastKey;
        const char* echo;
    } cases[] = {{"q<F1><Esc>", 27, "No  "}, {"xy", 'Y', "Yes "}, {"N", 'N', "No  "}, {"<Enter>Y", 'Y', "Yes "}};
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i) SaveScreen();
        PushKeys(c.keys);
        // The list at the end holds the keys that count as No; they are what LastKey can hold
        // after a refusal.
        AskYesNo(21, 10, 50, 13, "Delete File", "Sure?", {27, 'N'});
        EXPECT_EQ(LastKey, c.lastKey) << c.keys;
        EXPECT_EQ(Text(23, 11, 11), "Delete File");
        EXPECT_EQ(Text(23, 12, 10), std::string("Sure? ") + c.echo) << c.keys;
        // These restores match the four saves made here, as the box has already paired its own
        // save and restore through the overflow count. Row 12 then shows its fill letter, 'l',
        // again.
        for (int i = 0; i < 4; ++i) RestoreScreen();
        EXPECT_EQ(Text(21, 12, 30), std::string(30, 'l'));
    }
}

// Keys typed before a box opens never answer it: the message box, the error window and the
// Yes/No box empty the keyboard buffer before they wait.
TEST_F(ScreenKitTest, DialogsIgnoreKeysTypedAhead) {
    // The y is in the buffer before the box opens, while the n is released by the box's own wait.
    // Without the flush the y would be read first and LastKey would be 'Y'.
    TypeAhead("y");
    PushKeys("n");
    AskYesNo(21, 10, 50, 13, "Delete File", "Sure?", {27, 'N'});
    EXPECT_EQ(LastKey, 'N');

    TypeAhead("<Enter>");
    PushKeys("<Esc><Enter>z");
    EXPECT_TRUE(ReportError(5, true));
    EXPECT_EQ(pc::ReadKey(), 'z');  // the Esc was read and ignored, the Enter closed the box

    TypeAhead("q");
    // The w closes the box and leaves the z. Had the q survived, it would have closed the box, and
    // the next read would give w.
    PushKeys("wz");
    MessageBox("Title", "Text");
    EXPECT_EQ(pc::ReadKey(), 'z');
}

}  // namespace
