// The snapshot file: its fixed format, and reading it back with the glyph table reversed.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "machine/Cp437.h"
#include "video/Crt.h"
#include "video/TestScreen.h"

namespace {

// Codes 1 to 255 must survive the trip through Glyph and CodeOf, so no two of them may share a
// glyph. Code 0 stays out of the loop because it draws as a space, and that glyph already reads
// back as 0x20.
TEST(Cp437, EveryCodeHasItsOwnGlyph) {
    for (int c = 1; c < 256; ++c) {
        char32_t g = pc::cp437::Glyph(static_cast<std::uint8_t>(c));
        EXPECT_EQ(pc::cp437::CodeOf(g), c) << c;
    }
    EXPECT_EQ(pc::cp437::Glyph(0x04), U'\u2666');
    EXPECT_EQ(pc::cp437::Glyph(0x7F), U'\u2302');
    EXPECT_EQ(pc::cp437::Glyph(0xC9), U'\u2554');
    EXPECT_EQ(pc::cp437::Glyph(0xB0), U'\u2591');
    EXPECT_EQ(pc::cp437::Glyph(0), U' ');
}

TEST(Snapshot, FormatAndRoundTrip) {
    pc::detail::StartHeadlessForTests();
    auto* v = pc::VideoMemory();
    // Cell i gets code i in the low byte and 255 - i in the high byte, so a swapped byte or
    // shifted cell shows up. Cells 0 to 2 have attributes ff, fe, fd, hence "fffefd" below.
    for (int i = 0; i < 256; ++i) v[i] = static_cast<std::uint16_t>((255 - i) << 8 | i);
    // The last cell of the 80 by 25 screen, 24 * 80 + 79, checks the far end of both blocks.
    v[1999] = 0x9E41;
    pc::SetCursorPosition(12, 7);
    pc::SetCursorShape(0x20, 0);
    std::string text = pc::detail::SnapshotText();

    // Fixed layout: 52 lines, glyph rows of 80, attribute rows of 160 hex digits.
    std::vector<std::string> lines;
    for (std::size_t p = 0, nl; p < text.size(); p = nl + 1) {
        nl = text.find('\n', p);
        // Must stop the test here: with npos, nl + 1 would wrap to 0 and the loop would start
        // over.
        ASSERT_NE(nl, std::string::npos) << "every line ends with a line feed";
        lines.push_back(text.substr(p, nl - p));
    }
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines[0].substr(0, 1), " ") << "code 0 is a blank";
    EXPECT_EQ(lines[25].substr(0, 6), "fffefd");
    EXPECT_EQ(lines[49].substr(158), "9e");
    EXPECT_EQ(lines[50], "cursor 12 7 hidden 32 0");
    EXPECT_EQ(lines[51], "mode 3");

    calvotest::Snapshot s = calvotest::ParseSnapshot(text);
    ASSERT_TRUE(s.valid());
    // Columns and rows count from 1: cell 200 is column 41, row 3, with attribute 55. Cell 0 is
    // checked apart, since its code comes back as 0x20.
    for (int i = 1; i < 256; ++i) {
        EXPECT_EQ(s.code(i % 80 + 1, i / 80 + 1), i) << i;
        EXPECT_EQ(s.attr(i % 80 + 1, i / 80 + 1), 255 - i) << i;
    }
    EXPECT_EQ(s.code(1, 1), 0x20);
    EXPECT_EQ(s.text(80, 25, 1), "A");
    EXPECT_EQ(s.text(1, 3, 3), "\xc3\xa1\xc3\xad\xc3\xb3");  // codes A0h-A2h
    EXPECT_EQ(s.cursorColumn, 12);
    EXPECT_EQ(s.cursorRow, 7);
    EXPECT_FALSE(s.cursorShown);
    EXPECT_EQ(s.cursorStart, 32);
    EXPECT_EQ(s.mode, 3);
    EXPECT_EQ(s.row(25).size(), 80u);

    // Starting again also undoes the hidden cursor set above.
    pc::detail::StartHeadlessForTests(7);
    calvotest::Snapshot m = calvotest::ParseSnapshot(pc::detail::SnapshotText());
    EXPECT_EQ(m.mode, 7);
    EXPECT_TRUE(m.cursorShown);
}

TEST(Snapshot, MalformedTextIsInvalid) {
    EXPECT_FALSE(calvotest::ParseSnapshot("").valid());
    pc::detail::StartHeadlessForTests();
    std::string text = pc::detail::SnapshotText();
    // The undamaged text has to parse, or the rejections below would prove nothing.
    EXPECT_TRUE(calvotest::ParseSnapshot(text).valid());
    std::string shortRow = text;
    shortRow.erase(0, 1);
    EXPECT_FALSE(calvotest::ParseSnapshot(shortRow).valid());
    // A damaged line is an invalid snapshot, never an exception or a guess.
    std::size_t attrLine = 0;
    // Glyphs may take several bytes, so the first attribute row is found by passing 25 line feeds.
    // Attribute rows have a fixed 160 digits and a line feed, hence 161.
    for (int i = 0; i < 25; ++i) attrLine = text.find('\n', attrLine) + 1;
    std::size_t cursorLine = attrLine + 25 * 161;
    const struct {
        const char* name;
        std::size_t at;
        std::size_t length;
        const char* with;
    } damages[] = {
        {"not a hex digit", attrLine, 2, "zz"},
        {"upper-case hex", attrLine, 2, "0A"},
        {"sign in an attribute", attrLine, 2, "+7"},
        {"cursor neither shown nor hidden", cursorLine, std::string::npos, "cursor 1 1 lit 6 7\nmode 3\n"},
        {"mode other than 3 or 7", cursorLine, std::string::npos, "cursor 1 1 shown 6 7\nmode 5\n"},
    };
    for (const auto& d : damages) {
        std::string bad = text;
        bad.replace(d.at, d.length, d.with);
        EXPECT_FALSE(calvotest::ParseSnapshot(bad).valid()) << d.name;
    }
    EXPECT_FALSE(calvotest::ReadSnapshot("/nonexistent/x.snap").valid());
}

}  // namespace
