// SKIMMO.EXE run headless on generated files: the screen it shows, the keys, the page option,
// its failures and its exit codes.
#include <sys/stat.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

using namespace calvotest;

// The text is 78 characters long, so Padded adds two blanks before it is compared with row 25.
const std::string KeyRow =
    " [PgUp]-prev. screen  [PgDn]-next screen  [Home]-Beginning  [Esc]/[Enter]-EXIT";

// Fills up to the 80 columns of a screen row, so a comparison also catches characters left over to
// the right of the text. Text longer than 80 is cut.
std::string Padded(std::string text) {
    text.resize(80, ' ');
    return text;
}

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

std::string LineText(int page, int row = 2) {
    char line[32];
    std::snprintf(line, sizeof line, "Line %05d", (page - 1) * 23 + row - 1);
    return Padded(line);
}

// Keys each delivered after a pause, so that none is typed ahead.
std::string Paced(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += key + "<idle>";
    return keys;
}

// GoogleTest builds a new fixture for each test, so each has its own directory. Run makes it both
// drive C: and the current directory, which is why tests name their files without a path.
class Viewer : public ::testing::Test {
protected:
    TempDir dir;

    RunResult Run(std::vector<std::string> args, const std::string& keys,
                  std::map<std::string, std::string> env = {}) {
        RunOptions options;
        options.program = "SKIMMO.EXE";
        options.args = std::move(args);
        options.keys = keys;
        options.drives = {{'C', dir.path().string()}};
        options.hostCwd = dir.path().string();
        options.env = std::move(env);
        return RunHeadless(options);
    }
};

// Checks the attribute in all 80 columns, so a bar that stops where its text ends fails.
void ExpectBars(const Snapshot& s, const std::string& title, std::uint8_t bar) {
    EXPECT_EQ(s.row(1), Padded(title));
    EXPECT_EQ(s.row(25), Padded(KeyRow));
    for (int c = 1; c <= 80; ++c) {
        EXPECT_EQ(s.attr(c, 1), bar) << "title column " << c;
        EXPECT_EQ(s.attr(c, 25), bar) << "key row column " << c;
    }
}

TEST_F(Viewer, ShowsTheFileWithTitleAndKeyRowInBothModes) {
    // The backslash and the carets take no column on the screen: row 2 starts with "Title", and
    // the highlight covers just columns 1 to 5. "A tab:" fills columns 1 to 6 of row 3, which puts
    // the tab in column 7.
    dir.write("BOOK.TXT", "\\^Title^ of the book\r\nA tab:\there\r\n");
    struct Mode {
        const char* video;
        std::uint8_t normal, bar, highlight;
        int mode;
    };
    for (const Mode m : {Mode{"colour", 0x1F, 0x71, 0x1B, 3}, Mode{"mono", 0x07, 0x70, 0x0F, 7}}) {
        const RunResult r = Run({"BOOK.TXT"}, "<snap page><Esc>", {{"CALVO_VIDEO", m.video}});
        ASSERT_EQ(r.exitCode, 0) << m.video << r.stderrText;
        ASSERT_TRUE(r.has("page")) << m.video;
        const Snapshot& s = r.snap("page");
        EXPECT_EQ(s.mode, m.mode);
        ExpectBars(s, "Skimmo: BOOK.TXT", m.bar);
        EXPECT_EQ(s.row(2), Padded("Title of the book"));
        EXPECT_EQ(s.code(7, 3), 9) << "a tab is the glyph of code 9";
        EXPECT_EQ(s.text(1, 3, 6), "A tab:");
        for (int c = 1; c <= 80; ++c) {
            EXPECT_EQ(s.attr(c, 2), c <= 5 ? m.highlight : m.normal) << m.video << " column " << c;
            // The file has two lines, so row 24 lies past its end and must still be painted in the
            // normal attribute.
            EXPECT_EQ(s.attr(c, 24), m.normal);
        }
        EXPECT_EQ(s.cursorColumn, 1);
        EXPECT_EQ(s.cursorRow, 1);
    }
}

TEST_F(Viewer, OnePageFileIgnoresPagingAndEndsWithEnter) {
    dir.write("ONE.TXT", "just one page\r\n");
    // Snapshot a is the reference. After each paging key, and after x and F1, which have no
    // function here, both characters and attributes must equal it.
    const RunResult r =
        Run({"ONE.TXT"}, "<snap a><PgDn><snap b><PgUp><snap c><Home><snap d>x<F1><snap e><Enter>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    for (const char* name : {"b", "c", "d", "e"}) {
        ASSERT_TRUE(r.has(name)) << name;
        EXPECT_EQ(r.snap(name).rows, r.snap("a").rows) << name;
        EXPECT_EQ(r.snap(name).attributes, r.snap("a").attributes) << name;
    }
    EXPECT_EQ(r.snap("a").row(2), Padded("just one page"));
}

TEST_F(Viewer, EmptyFileShowsAnEmptyTextArea) {
    dir.write("EMPTY.TXT", "");
    // The paging keys come before the snapshot, so they too must leave an empty page when there is
    // no text to move to.
    const RunResult r = Run({"EMPTY.TXT"}, "<PgDn><Home><snap a><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& s = r.snap("a");
    ExpectBars(s, "Skimmo: EMPTY.TXT", 0x71);
    for (int row = 2; row <= 24; ++row) EXPECT_EQ(s.row(row), Padded("")) << row;
}

TEST_F(Viewer, PageUpAfterTheWindowMovedOn) {
    // 1380 lines make 16560 bytes. Page 37 takes up bytes 9936 to 10211, and 37 PgDn from page 1
    // lead to page 38. The keys are paced because typed-ahead ones would be lost when the window
    // moves.
    dir.write("LINES.TXT", NumberedLines(60 * 23));
    // Page 37 begins in the first window and ends in the second.
    const RunResult r = Run({"LINES.TXT"}, Paced("<PgDn>", 37) + "<snap p38><PgUp><snap p37>" +
                                               "<PgUp><snap p36><Home><snap p1><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.snap("p38").row(2), LineText(38));
    EXPECT_EQ(r.snap("p37").row(2), LineText(37));
    // The last row comes from the far side of the window boundary, so going back must join both
    // parts of the page.
    EXPECT_EQ(r.snap("p37").row(24), LineText(37, 24));
    EXPECT_EQ(r.snap("p36").row(2), LineText(36));
    EXPECT_EQ(r.snap("p1").row(2), LineText(1));
}

// Keys typed while a window is read are lost: the PgDn that moves the window on discards
// the two typed after it.
TEST_F(Viewer, TypeAheadIsLostWhenTheWindowMoves) {
    dir.write("LINES.TXT", NumberedLines(60 * 23));
    // Starts on page 36, so the first PgDn is the one that moves the window. If the other two
    // survived, the snapshot would show page 39 instead of 37.
    const RunResult r = Run({"LINES.TXT", "/P", "36"}, "<PgDn><PgDn><PgDn><snap a><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.snap("a").row(2), LineText(37));
}

TEST_F(Viewer, PageOption) {
    dir.write("FIVE.TXT", NumberedLines(5 * 23));
    struct Case {
        std::vector<std::string> args;
        int page;
    };
    // A number past the end gives the last page, here 5; zero or a word gives page 1. The option
    // counts only as a capital /P with exactly one argument after it: lower case, a missing number
    // or an extra argument also give page 1.
    const Case cases[] = {
        {{"FIVE.TXT", "/P", "3"}, 3},  {{"FIVE.TXT", "/P", "9"}, 5},
        {{"FIVE.TXT", "/P", "0"}, 1},  {{"FIVE.TXT", "/P", "three"}, 1},
        {{"FIVE.TXT", "/p", "3"}, 1},  {{"FIVE.TXT", "/P"}, 1},
        {{"FIVE.TXT", "/P", "3", "x"}, 1},
    };
    for (const Case& c : cases) {
        const std::string what = c.args.size() > 2 ? c.args[1] + " " + c.args[2] : "two";
        const RunResult r = Run(c.args, "<snap a><PgUp><snap b><Esc>");
        ASSERT_EQ(r.exitCode, 0) << what << r.stderrText;
        EXPECT_EQ(r.snap("a").row(2), LineText(c.page)) << what;
        // PgUp goes back one page, such as from 5 to 4, and on page 1 stays there.
        EXPECT_EQ(r.snap("b").row(2), LineText(c.page > 1 ? c.page - 1 : 1)) << what;
        EXPECT_EQ(r.snap("a").row(1), Padded("Skimmo: FIVE.TXT")) << what;
    }
}

TEST_F(Viewer, MaximumPageNumberStaysOnTheTitleRow) {
    std::string text;
    char line[40];
    // Two pages more than the limit, so that PgDn on page 1000 is stopped by the limit and not by
    // the end of the file. These lines end in LF alone, which must count as a line end too.
    for (int p = 1; p <= 1002; ++p)
        for (int l = 1; l <= 23; ++l) {
            std::snprintf(line, sizeof line, "page %d line %d\n", p, l);
            text += line;
        }
    dir.write("HUGE.TXT", text);
    const RunResult r = Run({"HUGE.TXT", "/P", "1000"},
                            "<snap p1000><PgDn><snap max><PgDn><snap max2><PgUp><snap back><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.snap("p1000").row(1), Padded("Skimmo: HUGE.TXT"));
    EXPECT_EQ(r.snap("p1000").row(2), Padded("page 1000 line 1"));
    const std::string message = Padded("Maximum Page Number Reached !!!");
    // The message replaces the title but keeps the bar's attribute, and page 1000 stays in view.
    // Both still hold after the second PgDn and the PgUp that follows.
    for (const char* name : {"max", "max2", "back"}) {
        const Snapshot& s = r.snap(name);
        EXPECT_EQ(s.row(1), message) << name;
        for (int c = 1; c <= 80; ++c) EXPECT_EQ(s.attr(c, 1), 0x71) << name << c;
        EXPECT_EQ(s.row(2), Padded("page 1000 line 1")) << name;
        EXPECT_EQ(s.row(24), Padded("page 1000 line 23")) << name;
    }
}

TEST_F(Viewer, ReadOnlyFileIsShown) {
    // The host path is kept because chmod needs it to take away the write permission; showing the
    // file must not depend on being able to write to it.
    const fs::path file = dir.write("LOCKED.TXT", "read only text\r\n");
    ::chmod(file.c_str(), 0444);
    const RunResult r = Run({"LOCKED.TXT"}, "<snap a><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.snap("a").row(2), Padded("read only text"));
}

TEST_F(Viewer, UsageAndFileNotFound) {
    struct Case {
        std::vector<std::string> args;
        const char* text;
    };
    for (const Case& c : {Case{{}, "Usage: Skimmo <filename>"},
                          Case{{"NOSUCH.TXT"}, "File Not Found"},
                          Case{{"NODIR\\X.TXT"}, "File Not Found"}}) {
        const RunResult r = Run(c.args, "");
        EXPECT_EQ(r.exitCode, 1) << c.text;
        EXPECT_EQ(r.stdoutText, std::string(c.text) + "\n");
        // No key asks for this snapshot; the run itself supplies it under the name "exit".
        ASSERT_TRUE(r.has("exit")) << c.text;
        // An ordinary line at the cursor, the screen not taken over.
        const Snapshot& s = r.snap("exit");
        EXPECT_EQ(s.row(1), Padded(c.text));
        EXPECT_EQ(s.cursorRow, 2);
        EXPECT_EQ(s.cursorColumn, 1);
        EXPECT_EQ(s.attr(1, 1), 0x07);
    }
}

// A name that the search finds but that is no file stops the program with the DOS error;
// the screen is left as it was when the program stopped.
TEST_F(Viewer, DirectoryOrWildcardStopsWithTheDosError) {
    dir.mkdir("SUB");
    dir.write("A.TXT", "a");
    struct Case {
        const char* name;
        int code;
    };
    // DOS error 5 is access denied and 2 is file not found. The wildcard matches A.TXT in the
    // search but cannot be opened as a name. The exit code is the DOS error itself, not the 1 of a
    // file the search does not find.
    for (const Case c : {Case{"SUB", 5}, Case{"*.TXT", 2}}) {
        const RunResult r = Run({c.name}, "<Esc>");
        EXPECT_EQ(r.exitCode, c.code) << c.name << r.stderrText;
        EXPECT_NE(r.stderrText.find(std::to_string(c.code)), std::string::npos) << c.name;
        ASSERT_TRUE(r.has("exit")) << c.name;
        // The loading line and the key row are already drawn when the error comes, so both remain
        // on the screen.
        EXPECT_EQ(r.snap("exit").row(2), Padded(std::string("Loading ") + c.name + " ..."));
        EXPECT_EQ(r.snap("exit").row(25), Padded(KeyRow));
    }
}

// Run as a child, Skimmo shows its page over the parent's screen and puts back exactly that
// screen and the cursor.
TEST_F(Viewer, AsAChildPutsBackTheParentsScreen) {
    dir.write("BOOK.TXT", "child text\r\n");
    // Here the driver is the program run, and it starts Skimmo from D: with BOOK.TXT as its
    // command tail. C: stays the current directory, where the child finds the file.
    RunOptions options;
    options.hostProgram = VIEWER_CHILD_DRIVER;
    options.args = {"D:\\SKIMMO.EXE", "BOOK.TXT"};
    // The a ends the driver's wait before it starts the child, Esc ends Skimmo, and x ends the
    // driver's last wait. The snapshot back is therefore taken with the child gone and the parent
    // still running.
    options.keys = "<snap before>a<snap child><PgDn><Esc><snap back>x";
    options.drives = {{'C', dir.path().string()}, {'D', DistDir().string()}};
    options.hostCwd = dir.path().string();
    const RunResult r = RunHeadless(options);
    // The driver returns the child's exit code, or 100 plus the DOS error if the start failed, so
    // 0 means that Skimmo ran and ended normally.
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_TRUE(r.has("before") && r.has("child") && r.has("back"));
    const Snapshot& before = r.snap("before");
    const Snapshot& child = r.snap("child");
    const Snapshot& back = r.snap("back");
    EXPECT_EQ(child.row(2), Padded("child text"));
    EXPECT_EQ(child.cursorColumn, 1);
    EXPECT_EQ(child.cursorRow, 1);
    // Confirms that the parent's cursor was away from the child's 1, 1; otherwise finding it
    // unchanged afterwards would prove nothing.
    EXPECT_EQ(before.cursorColumn, 17);
    EXPECT_EQ(before.cursorRow, 9);
    EXPECT_EQ(back.rows, before.rows);
    EXPECT_EQ(back.attributes, before.attributes);
    EXPECT_EQ(back.cursorColumn, 17);
    EXPECT_EQ(back.cursorRow, 9);
    EXPECT_EQ(back.cursorShown, before.cursorShown);
    EXPECT_EQ(back.mode, before.mode);
}

}  // namespace
