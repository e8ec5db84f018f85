// The file pane of CALVORIN, run headless: entering and leaving it, movement and scrolling,
// the drawing it selects, keys handed back to the directory pane, the prefix search and
// tagging.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "BrowserRun.h"

using namespace calvotest;

namespace {

std::string Numbered(const char* stem, int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%02d", stem, n);
    return buf;
}

// The browser starts on C:\ with DWG highlighted (C:\DWG\ has no subdirectories, so its
// parent is shown) and the files of C:\DWG\ in the file pane.
void StartInDwg(BrowserDrive& b, const std::string& mask = "*.*") {
    b.dir("DWG");
    b.state("C:\\DWG\\", mask);
}

struct PaneView {
    int line;             // highlighted line
    std::string file;     // the file on it
    std::string first;    // the file on line 1
    std::string last;     // the file on line 19
};

void ExpectPane(const RunResult& r, const std::string& snap, const PaneView& v) {
    ASSERT_TRUE(r.has(snap)) << snap;
    const Snapshot& s = r.snap(snap);
    EXPECT_EQ(HighlightedLine(s), v.line) << snap;
    EXPECT_EQ(PaneFile(s, v.line), v.file) << snap;
    EXPECT_EQ(PaneFile(s, 1), v.first) << snap;
    EXPECT_EQ(PaneFile(s, 19), v.last) << snap;
}

TEST(FilePane, MovesAndScrollsThroughALongList) {
    BrowserDrive b;
    StartInDwg(b);
    for (int i = 1; i <= 25; ++i) b.file("DWG/" + Numbered("F", i) + ".DWG", 100 + i);
    RunResult r = b.run(
        "<Enter><Up><snap top>"
        "<End><snap end><Down><snap stillend>"
        "<PgUp><snap pgup><Up><snap scrolldown>"
        "<Home><snap home>"
        "<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>"
        "<Down><Down><Down><Down><Down><Down><Down><Down><Down><snap scrollup>"
        "<Home><PgDn><snap pgdn><PgDn><snap pgdn2>"
        "<Esc><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ExpectPane(r, "top", {1, "F01.DWG", "F01.DWG", "F19.DWG"});          // Up on record 1
    ExpectPane(r, "end", {19, "F25.DWG", "F07.DWG", "F25.DWG"});
    ExpectPane(r, "stillend", {19, "F25.DWG", "F07.DWG", "F25.DWG"});    // Down on the last
    ExpectPane(r, "pgup", {1, "F06.DWG", "F06.DWG", "F24.DWG"});
    ExpectPane(r, "scrolldown", {1, "F05.DWG", "F05.DWG", "F23.DWG"});   // Up on line 1
    ExpectPane(r, "home", {1, "F01.DWG", "F01.DWG", "F19.DWG"});
    ExpectPane(r, "scrollup", {19, "F20.DWG", "F02.DWG", "F20.DWG"});    // Down on line 19
    ExpectPane(r, "pgdn", {19, "F20.DWG", "F02.DWG", "F20.DWG"});
    ExpectPane(r, "pgdn2", {19, "F25.DWG", "F07.DWG", "F25.DWG"});
    // While the pane is active the Esc label reads "Cancel" and the directory cursor is drawn
    // in the heading colours.
    const Snapshot& s = r.snap("home");
    EXPECT_EQ(s.text(45, 25, 6), "Cancel");
    bool dirMarked = false;
    for (int row = 5; row <= 23; ++row)
        if (Trimmed(s.text(4, row, 12)) == "DWG") dirMarked = s.attr(4, row) == HeadingAttr;
    EXPECT_TRUE(dirMarked);
}

TEST(FilePane, PageDownWithFewerFilesThanLinesGoesToTheLastFile) {
    BrowserDrive b;
    StartInDwg(b);
    for (const char* f : {"A.DWG", "B.DWG", "C.DWG"}) b.file(std::string("DWG/") + f);
    RunResult r = b.run("<Enter><PgDn><snap pgdn><PgUp><snap pgup><Esc><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(HighlightedLine(r.snap("pgdn")), 3);
    EXPECT_EQ(PaneFile(r.snap("pgdn"), 3), "C.DWG");
    EXPECT_EQ(HighlightedLine(r.snap("pgup")), 1);
}

TEST(FilePane, NoMatchingFilesShowsTheMaskAndSelectsTheDirectory) {
    BrowserDrive b;
    StartInDwg(b, "*.DWG");
    b.file("DWG/NOTES.TXT");
    // Enter does not stay in the pane: the next Esc is the directory pane's and opens the
    // exit window.
    RunResult r = b.run("<Enter><snap empty><Esc><snap exitwin><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& s = r.snap("empty");
    EXPECT_EQ(s.text(18, 5, 16), " No *.DWG Files ");
    EXPECT_EQ(Trimmed(s.text(65, 15, 14)), "C:DWG");
    EXPECT_EQ(Trimmed(s.text(65, 17, 14)), "None");
    EXPECT_EQ(s.text(45, 25, 6), "Exit  ");
    const Snapshot& w = r.snap("exitwin");
    EXPECT_EQ(w.text(30, 8, 11), "Exit Window");
    EXPECT_EQ(Trimmed(w.text(34, 10, 14)), "C:DWG");
    EXPECT_EQ(Trimmed(w.text(34, 12, 14)), "None");
}

TEST(FilePane, LeavingSelectsADrawingOrRestoresTheSelection) {
    BrowserDrive b;
    StartInDwg(b);
    b.file("DWG/PART.BAK");
    b.file("DWG/PART.DWG");
    RunResult r = b.run(
        "<Enter><Down><Enter><snap dwg>"       // Enter on PART.DWG selects PART
        "<Enter><snap inside><Esc><snap esc>"  // Esc puts the selection back
        "<Enter><Enter><snap bak>"             // Enter on PART.BAK selects nothing
        "<Right><Down><Left><snap left>"       // Left leaves like Enter
        "<Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    auto path = [&](const char* snap) { return Trimmed(r.snap(snap).text(65, 15, 14)); };
    auto file = [&](const char* snap) { return Trimmed(r.snap(snap).text(65, 17, 14)); };
    EXPECT_EQ(path("dwg"), "C:DWG");
    EXPECT_EQ(file("dwg"), "PART.DWG");
    EXPECT_EQ(r.snap("dwg").text(45, 25, 6), "Exit  ");
    EXPECT_EQ(r.snap("dwg").text(60, 18, 18), "[Esc] then [Enter]");
    // On entry the directory is shown as the selection, with no file yet.
    EXPECT_EQ(path("inside"), "C:DWG");
    EXPECT_EQ(file("inside"), "None");
    EXPECT_EQ(r.snap("inside").text(45, 25, 6), "Cancel");
    EXPECT_EQ(file("esc"), "PART.DWG");
    EXPECT_EQ(file("left"), "PART.DWG");
    EXPECT_EQ(path("bak"), "None");
    EXPECT_EQ(file("bak"), "None");
}

TEST(FilePane, CommandKeysLeaveThePaneAndRunInTheDirectoryPane) {
    BrowserDrive b;
    StartInDwg(b);
    b.file("DWG/PART.DWG");
    // Alt-S in the pane opens the sort window as in the directory pane; the selection made
    // by leaving is not taken.
    RunResult r = b.run("<Enter><Alt-S><snap sort><Esc><snap back><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& s = r.snap("sort");
    EXPECT_NE(s.row(11).find("Use Arrow Keys to"), std::string::npos) << s.row(11);
    EXPECT_EQ(Trimmed(s.text(65, 17, 14)), "None");
    EXPECT_EQ(Trimmed(r.snap("back").text(65, 15, 14)), "None");
    EXPECT_EQ(HighlightedLine(r.snap("back")), 0);
}

TEST(FilePane, PrefixSearchFindsCentresAndStartsAgain) {
    BrowserDrive b;
    StartInDwg(b);
    b.file("DWG/ABC.DWG");
    b.file("DWG/ABD.DWG");
    for (int i = 1; i <= 30; ++i) b.file("DWG/" + Numbered("F", i) + ".DWG");
    RunResult r = b.run(
        "<Enter>ABD<snap abd>X<snap x>"
        "<Home>abq<snap abq>"
        "F25<snap f25><BS><snap bs>"
        "<Home>F15<snap f15>"
        "<Esc><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const std::string frame13 = "═════════════";
    auto prefix = [&](const char* snap) { return r.snap(snap).text(3, 2, 13); };

    EXPECT_EQ(prefix("abd"), "ABD══════════");
    EXPECT_EQ(r.snap("abd").attr(3, 2), ReverseAttr);
    ExpectPane(r, "abd", {2, "ABD.DWG", "ABC.DWG", "F17.DWG"});
    // X continues no name and starts none: the prefix is emptied, the cursor stays.
    EXPECT_EQ(prefix("x"), frame13);
    ExpectPane(r, "x", {2, "ABD.DWG", "ABC.DWG", "F17.DWG"});
    // a, b, q: A and AB find ABC; neither ABQ nor Q alone matches.
    EXPECT_EQ(prefix("abq"), frame13);
    ExpectPane(r, "abq", {1, "ABC.DWG", "ABC.DWG", "F17.DWG"});
    // Near the end of the list the end stays on the bottom line.
    EXPECT_EQ(prefix("f25"), "F25══════════");
    ExpectPane(r, "f25", {14, "F25.DWG", "F12.DWG", "F30.DWG"});
    // Backspace only shortens the prefix.
    EXPECT_EQ(prefix("bs"), "F2═══════════");
    ExpectPane(r, "bs", {14, "F25.DWG", "F12.DWG", "F30.DWG"});
    // In the middle of the list the record stands on the middle line.
    ExpectPane(r, "f15", {9, "F15.DWG", "F07.DWG", "F25.DWG"});
}

TEST(FilePane, SpaceTagsAndUntagsKeepingTheTotalsInStep) {
    BrowserDrive b;
    StartInDwg(b);
    b.file("DWG/A.DWG", 100);
    b.file("DWG/B.DWG", 2000);
    b.file("DWG/C.DWG", 30);
    RunResult r = b.run(
        "<Enter><Space><snap one><Space><snap two>"
        "<Up><Up><Space><snap untag><Space><snap none>"
        "<Space><snap last><Esc><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    struct Expect {
        const char* snap;
        const char* marks;  // tag marks of lines 1-3
        const char* files;  // "" when the Tagged block is blank
        const char* bytes;
        int line;
    } cases[] = {
        {"one", "X  ", "1 Files", "100 Bytes", 2},
        {"two", "XX ", "2 Files", "2100 Bytes", 3},
        {"untag", " X ", "1 Files", "2000 Bytes", 2},
        {"none", "   ", "", "", 3},
        {"last", "  X", "1 Files", "30 Bytes", 3},  // the cursor stays on the last file
    };
    for (const Expect& e : cases) {
        const Snapshot& s = r.snap(e.snap);
        for (int line = 1; line <= 3; ++line)
            EXPECT_EQ(s.code(18, 4 + line), e.marks[line - 1] == 'X' ? 4 : ' ')
                << e.snap << " line " << line;
        EXPECT_EQ(Trimmed(s.text(59, 9, 18)), *e.files ? "Tagged" : "") << e.snap;
        EXPECT_EQ(Trimmed(s.text(62, 10, 15)), e.files) << e.snap;
        EXPECT_EQ(Trimmed(s.text(62, 11, 15)), e.bytes) << e.snap;
        EXPECT_EQ(HighlightedLine(s), e.line) << e.snap;
    }
}

}  // namespace
