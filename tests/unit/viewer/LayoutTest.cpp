// The layout of one page: which bytes land in which cells, in which attribute.
#include <gtest/gtest.h>

#include "MemoryFile.h"

namespace {

struct LayoutCase {
    const char* name;
    std::string input;
    std::vector<std::string> rows;   // text of rows 2, 3 ...; rows not listed are blank
    std::vector<std::string> attrs;  // 'n' / 'h' per cell of rows 2, 3 ...; the rest normal
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

const std::string a79(79, 'a'), a80(80, 'a'), x80(80, 'x'), h80(80, 'h');

const LayoutCase Cases[] = {
    {"Line79CrLf", a79 + "\r\nnext", {a79, "", "next"}, {}},
    {"Line80CrLf", a80 + "\r\nnext", {a80, "", "next"}, {}},
    {"Line80Lf", a80 + "\nnext", {a80, "", "next"}, {}},
    {"Line79Lf", a79 + "\nnext", {a79, "next"}, {}},
    {"CrOnlyRunsTogether", "one\rtwo\rthree", {"one two three"}, {}},
    {"TabFormFeedEofAreGlyphs", "a\tb\fc\x1a" "d", {"a\tb\fc\x1a" "d"}, {}},
    {"BelIsBlank", "a\ab", {"a b"}, {}},
    {"BackslashBetweenLetters", "a\\b", {"a\\b"}, {}},
    {"BackslashAtEndOfFile", "ab\\", {"ab\\"}, {}},
    {"CaretOutsideRun", "a^b", {"a^b"}, {}},
    {"EmptyFile", "", {}, {}},
    {"HighlightEndsAtCaret", "\\^Title^ and more words", {"Title and more words"}, {"hhhhh"}},
    {"HighlightEndsAtCr", "\\^Head\r\nbody", {"Head", "body"}, {"hhhhn", "nnnn"}},
    {"HighlightEndsAtLf", "\\^Head\nbody", {"Head", "body"}, {"hhhhn", "nnnn"}},
    {"HighlightWrapsAtColumn80", "\\^" + std::string(85, 'x') + "^y", {x80, "xxxxxy"},
     {h80, "hhhhhn"}},
    {"BelInsideRunIsBlank", "\\^un\ashut^", {"un shut"}, {"hhnhhhh"}},
    {"EmptyRun", "\\^^x", {"x"}, {"n"}},
    {"BackslashBeforeMarker", "a\\\\^b^c", {"a\\bc"}, {"nnhn"}},
    {"BackslashInsideRunIsShown", "\\^a\\b^c", {"a\\bc"}, {"hhhn"}},
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, PlacesBytes) {
    const LayoutCase& c = GetParam();
    MemoryFile file;
    file.bytes = c.input;
    ViewerOn viewer(file);
    LayoutPage();
    for (int row = 2; row <= 24; ++row) {
        const std::size_t i = row - 2;
        const std::string text = i < c.rows.size() ? c.rows[i] : "";
        std::string attrs = i < c.attrs.size() ? c.attrs[i] : "";
        EXPECT_EQ(RowText(row), Padded(text)) << "row " << row;
        EXPECT_EQ(RowAttrs(row), Padded(attrs, 'n')) << "row " << row;
    }
    // The layout writes the text area only, and used up the file.
    EXPECT_EQ(RowText(1), std::string(80, 'X'));
    EXPECT_EQ(RowText(25), std::string(80, 'X'));
    EXPECT_TRUE(EndOfFileMark());
}

INSTANTIATE_TEST_SUITE_P(Bytes, Layout, ::testing::ValuesIn(Cases),
                         [](const auto& p) { return std::string(p.param.name); });

// Plain text and a highlighted run in each video mode: 'a', then the run's 'b', then a blank.
TEST(Layout, AttributesOfEachVideoMode) {
    struct Case {
        int mode;
        std::uint16_t plain, highlighted, blank;
    } cases[] = {{7, 0x0761, 0x0F62, 0x0720}, {3, 0x1F61, 0x1B62, 0x1F20}};
    for (const Case& c : cases) {
        MemoryFile file;
        file.bytes = "a\\^b^";
        ViewerOn viewer(file, c.mode);
        LayoutPage();
        EXPECT_EQ(ScreenImage[80], c.plain) << "mode " << c.mode;
        EXPECT_EQ(ScreenImage[81], c.highlighted) << "mode " << c.mode;
        EXPECT_EQ(ScreenImage[82], c.blank) << "mode " << c.mode;
    }
}

// A page holds 1839 cells: rows 2 to 23 and 79 columns of row 24.
TEST(Layout, FullPageAndTheByteAfterIt) {
    MemoryFile file;
    file.bytes = std::string(1839, 'a') + "b";
    ViewerOn viewer(file);
    LayoutPage();
    for (int row = 2; row <= 23; ++row) EXPECT_EQ(RowText(row), a80) << row;
    EXPECT_EQ(RowText(24), a79 + " ");
    EXPECT_EQ(ReadPos, 1839);
    EXPECT_FALSE(EndOfFileMark());
    LayoutPage();
    EXPECT_EQ(RowText(2), Padded("b"));
    EXPECT_EQ(RowText(3), Padded(""));
}

TEST(Layout, LfInRow24EndsThePage) {
    MemoryFile file;
    for (int i = 0; i < 22; ++i) file.bytes += "line\n";
    file.bytes += "last\nnext page";
    ViewerOn viewer(file);
    LayoutPage();
    EXPECT_EQ(RowText(24), Padded("last"));
    LayoutPage();
    EXPECT_EQ(RowText(2), Padded("next page"));
}

// A run that reaches the end of the page goes on highlighted on the next page.
TEST(Layout, HighlightRunCarriesOverThePageEnd) {
    MemoryFile file;
    file.bytes = std::string(1835, 'a') + "\\^abcdefg^ plain";
    ViewerOn viewer(file);
    LayoutPage();
    EXPECT_EQ(RowAttrs(24).substr(75, 4), "hhhh");
    EXPECT_TRUE(RunOpen);
    LayoutPage();
    EXPECT_EQ(RowText(2), Padded("efg plain"));
    EXPECT_EQ(RowAttrs(2), Padded("hhh", 'n'));
}

}  // namespace
