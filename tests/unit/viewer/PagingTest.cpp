// Paging through files larger than the window: PgDn, PgUp, Home, the page skip and the last
// page number.
#include <cstdio>

#include <gtest/gtest.h>

#include "MemoryFile.h"

namespace {

// Lines "Line 00001" ... with CR LF: 23 lines (276 bytes) a page.
std::string NumberedLines(int count) {
    std::string text;
    char line[32];
    for (int i = 1; i <= count; ++i) {
        std::snprintf(line, sizeof line, "Line %05d\r\n", i);
        text += line;
    }
    return text;
}

std::string LineText(int n) {
    char line[32];
    std::snprintf(line, sizeof line, "Line %05d", n);
    return Padded(line);
}

// The first line shown on page k of NumberedLines.
int FirstLineOf(int page) { return (page - 1) * 23 + 1; }

// Bytes that take no cell: empty highlighted runs.
std::string NoCells(int runs) {
    std::string text;
    for (int i = 0; i < runs; ++i) text += "\\^^";
    return text;
}

TEST(Paging, ThroughAFileOfThreeWindows) {
    MemoryFile file;
    file.bytes = NumberedLines(100 * 23);  // 27600 bytes
    ViewerOn viewer(file);
    ShowPage();
    EXPECT_EQ(RowText(2, file.shown.data()), LineText(1));
    for (int page = 2; page <= 100; ++page) {
        PageDown();
        ASSERT_EQ(CurrentPage, page);
        EXPECT_EQ(RowText(2, file.shown.data()), LineText(FirstLineOf(page))) << page;
        EXPECT_EQ(RowText(24, file.shown.data()), LineText(FirstLineOf(page) + 22)) << page;
    }
    EXPECT_TRUE(EndOfFileMark());
    EXPECT_EQ(file.reads, 3);  // each window once, read sequentially
    EXPECT_EQ(file.seeks, 0);

    const int shows = file.shows;
    PageDown();  // nothing once the end was reached
    EXPECT_EQ(CurrentPage, 100);
    EXPECT_EQ(file.shows, shows);

    // Page 37 begins in the first window and ends in the second.
    GoHome();
    EXPECT_EQ(CurrentPage, 1);
    EXPECT_EQ(RowText(2, file.shown.data()), LineText(1));
    for (int i = 0; i < 37; ++i) PageDown();
    ASSERT_EQ(CurrentPage, 38);
    const int seeks = file.seeks;
    PageUp();
    EXPECT_EQ(CurrentPage, 37);
    EXPECT_EQ(file.seeks, seeks + 1);  // the window was read again at its start
    EXPECT_EQ(RowText(2, file.shown.data()), LineText(FirstLineOf(37)));
    EXPECT_EQ(RowText(24, file.shown.data()), LineText(FirstLineOf(37) + 22));
    PageUp();  // laying out page 37 moved the window on again
    EXPECT_EQ(file.seeks, seeks + 2);
    EXPECT_EQ(RowText(2, file.shown.data()), LineText(FirstLineOf(36)));
    PageUp();  // page 35 lies in the window now held
    EXPECT_EQ(file.seeks, seeks + 2);
    EXPECT_EQ(RowText(2, file.shown.data()), LineText(FirstLineOf(35)));

    // Every read of the window discards the type-ahead.
    EXPECT_EQ(file.flushes, file.reads);
}

// Two pages that together hold more than a window: going back must still read the window of
// the page's start, although the read position has grown past the recorded one.
TEST(Paging, PageUpAfterPagesLongerThanTheWindow) {
    MemoryFile file;
    file.bytes = NoCells(4000) + std::string(1839, 'a')   // page 1: bytes 0..13838
                 + NoCells(3000) + std::string(1839, 'b')  // page 2: to 24677
                 + std::string(100, 'c');                  // page 3
    ViewerOn viewer(file);
    ShowPage();
    PageDown();
    PageDown();
    ASSERT_EQ(CurrentPage, 3);
    EXPECT_EQ(RowText(2, file.shown.data()), std::string(80, 'c'));
    EXPECT_EQ(RowText(3, file.shown.data()), Padded(std::string(20, 'c')));
    PageUp();
    EXPECT_EQ(CurrentPage, 2);
    EXPECT_EQ(RowText(2, file.shown.data()), std::string(80, 'b'));
    EXPECT_EQ(RowText(24, file.shown.data()), std::string(79, 'b') + " ");
    PageUp();
    EXPECT_EQ(RowText(2, file.shown.data()), std::string(80, 'a'));
}

TEST(Paging, MarkersAcrossAWindowMove) {
    struct Case {
        std::string tail;  // begins at offset 9999 or 9996 of the file
        int filler;        // empty runs before it
        std::string text, attrs;
    };
    const Case cases[] = {
        {"\\^HI^ x", 3333, "HI x", "hhnn"},   // "\" is the window's last byte, "^" the next one's first
        {"\\bc", 3333, "\\bc", "nnn"},        // a lone backslash at the window's end
        {"\\^ABCD^ e", 3332, "ABCD e", "hhhhnn"},  // a run going on into the next window
    };
    for (const Case& c : cases) {
        MemoryFile file;
        file.bytes = NoCells(c.filler) + c.tail;
        ViewerOn viewer(file);
        LayoutPage();
        EXPECT_EQ(RowText(2), Padded(c.text)) << c.tail;
        EXPECT_EQ(RowAttrs(2), Padded(c.attrs, 'n')) << c.tail;
        EXPECT_EQ(file.reads, 2) << c.tail;
    }
}

TEST(Paging, OnePageAndEmptyFilesIgnoreTheKeys) {
    for (const std::string& bytes : {std::string("only page\r\n"), std::string()}) {
        MemoryFile file;
        file.bytes = bytes;
        ViewerOn viewer(file);
        ShowPage();
        const std::vector<std::uint16_t> first = file.shown;
        PageDown();
        PageUp();
        EXPECT_EQ(file.shows, 1);
        EXPECT_EQ(CurrentPage, 1);
        GoHome();
        EXPECT_EQ(file.shows, bytes.empty() ? 1 : 2);
        EXPECT_EQ(file.shown, first);
        EXPECT_EQ(RowText(2, first.data()), Padded(bytes.empty() ? "" : "only page"));
    }
}

TEST(Paging, PageSkip) {
    struct Case {
        int n, page, firstLine;
    };
    const Case cases[] = {{3, 3, FirstLineOf(3)}, {5, 5, FirstLineOf(5)}, {9, 5, FirstLineOf(5)},
                          {2, 2, FirstLineOf(2)}, {1, 1, 1},  {0, 1, 1}, {-4, 1, 1}};
    for (const Case& c : cases) {
        MemoryFile file;
        file.bytes = NumberedLines(5 * 23);
        ViewerOn viewer(file);
        SkipPages(c.n);
        EXPECT_EQ(file.shows, 0) << c.n;  // nothing is shown while skipping
        ShowPage();
        EXPECT_EQ(CurrentPage, c.page) << c.n;
        EXPECT_EQ(RowText(2, file.shown.data()), LineText(c.firstLine)) << c.n;
    }
    // From page 3 PgUp goes to page 2.
    MemoryFile file;
    file.bytes = NumberedLines(5 * 23);
    ViewerOn viewer(file);
    SkipPages(3);
    ShowPage();
    PageUp();
    EXPECT_EQ(CurrentPage, 2);
    EXPECT_EQ(RowText(2, file.shown.data()), LineText(FirstLineOf(2)));
}

// The last page of a file that ends in a later window than the page begins.
TEST(Paging, PageSkipToTheLastPageReadsItsWindowAgain) {
    MemoryFile file;
    file.bytes = NumberedLines(37 * 23 - 5);  // page 37 begins at 9936, the file ends at 10152
    ViewerOn viewer(file);
    SkipPages(50);
    ShowPage();
    EXPECT_EQ(CurrentPage, 37);
    EXPECT_EQ(RowText(2, file.shown.data()), LineText(FirstLineOf(37)));
    EXPECT_EQ(RowText(19, file.shown.data()), LineText(37 * 23 - 5));
    EXPECT_EQ(RowText(20, file.shown.data()), Padded(""));
}

// Lines "page P line L" with LF: 23 a page.
std::string PagedLines(int pages) {
    std::string text;
    char line[40];
    for (int p = 1; p <= pages; ++p)
        for (int l = 1; l <= 23; ++l) {
            std::snprintf(line, sizeof line, "page %d line %d\n", p, l);
            text += line;
        }
    return text;
}

TEST(Paging, MaximumPageNumber) {
    MemoryFile file;
    file.bytes = PagedLines(1005);
    ViewerOn viewer(file);
    const std::string title = Padded("Skimmo: C:\\DOCS\\MANUALS\\BIGFILE.TXT");
    PutText(0, title, BarAttr);
    SkipPages(1000);
    ShowPage();
    ASSERT_EQ(CurrentPage, 1000);
    EXPECT_EQ(RowText(2, file.shown.data()), Padded("page 1000 line 1"));

    // The message covers the start of the title.
    const std::string message = "Maximum Page Number Reached !!!" + title.substr(31);
    EXPECT_EQ(message.substr(28), "!!!.TXT" + std::string(45, ' '));
    PageDown();
    EXPECT_EQ(CurrentPage, 1001);
    EXPECT_EQ(RowText(1, file.shown.data()), message);
    EXPECT_EQ(RowAttrs(1, file.shown.data()), std::string(80, 'b'));
    EXPECT_EQ(RowText(2, file.shown.data()), Padded("page 1000 line 1"));
    PageDown();
    EXPECT_EQ(CurrentPage, 1001);
    PageUp();
    EXPECT_EQ(CurrentPage, 1000);
    EXPECT_EQ(RowText(1, file.shown.data()), message);  // stays for the rest of the run
    EXPECT_EQ(RowText(2, file.shown.data()), Padded("page 1000 line 1"));
    PageUp();
    EXPECT_EQ(RowText(2, file.shown.data()), Padded("page 999 line 1"));
    GoHome();
    EXPECT_EQ(RowText(1, file.shown.data()), message);
}

TEST(Paging, PageSkipBeyondTheLastPageNumber) {
    for (int pages : {1005, 1000}) {
        MemoryFile file;
        file.bytes = PagedLines(pages);
        ViewerOn viewer(file);
        SkipPages(32767);
        ShowPage();
        EXPECT_EQ(CurrentPage, pages > 1000 ? 1001 : 1000);
        EXPECT_EQ(RowText(1, file.shown.data()).substr(0, 31),
                  pages > 1000 ? "Maximum Page Number Reached !!!" : std::string(31, 'X'));
        EXPECT_EQ(RowText(2, file.shown.data()), Padded("page 1000 line 1"));
    }
}

// Window offsets and page starts beyond 4 GiB.
TEST(Paging, FileLargerThanFourGiB) {
    const std::int64_t far = 5'000'000'000;
    MemoryFile file;
    file.size = 6'000'000'000;
    file.generate = [](std::int64_t at) { return static_cast<std::uint8_t>('a' + at % 26); };
    ViewerOn viewer(file);
    ShowPage();
    PageTable[2] = PageStart{7, far, false};
    CurrentPage = 3;
    PageUp();
    EXPECT_EQ(file.position, far + WindowSize);
    std::string expected;
    for (int i = 0; i < 80; ++i) expected += static_cast<char>('a' + (far + 7 + i) % 26);
    EXPECT_EQ(RowText(2, file.shown.data()), expected);
    for (int i = 0; i < 6; ++i) PageDown();  // crosses into the next window
    EXPECT_EQ(CurrentPage, 8);
    EXPECT_EQ(PageTable[8].Offset, far + WindowSize);
    EXPECT_EQ(PageTable[8].Pos, 7 + 6 * 1839 - WindowSize);
}

TEST(PageParameter, Values) {
    const std::pair<const char*, int> cases[] = {
        {"3", 3},       {"  7", 7},           {"0", 0},      {"abc", 0},    {"12x", 0},
        {"", 0},        {"-5", -5},           {"+4", 4},     {"32767", 32767},
        {"32768", 0},   {"-32768", -32768},   {"1000", 1000}, {"-", 0},     {"7 ", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(PageParameter(text), value) << text;
}

}  // namespace
