// The directory and drive commands of CALVORIN, run headless: making, renaming and removing
// directories, the base directory, the 300-entry list, and changing drives.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Fixture.h"

using namespace calvotest;

namespace {

// The directory pane's rows 1.. as text ("\ (Root)", "├AAA", "└ZZZ").
std::vector<std::string> DirRows(const Snapshot& s, int count) {
    // Lines below the last directory come back as empty strings, so asking for one row more than
    // the tree has proves that it ends there. Some of the tables below rely on this.
    std::vector<std::string> rows;
    for (int line = 1; line <= count; ++line) rows.push_back(DirRowText(s, line));
    return rows;
}

using Rows = std::vector<std::string>;

TEST(MakeDir, AsksThenMakesAndKeepsTheHighlightedDirectory) {
    BrowserDrive b;
    b.dir("BBB");
    b.dir("DDD");
    b.state("C:\\", "*.*", 4, 4);  // \, BBB, CALVO, DDD: DDD highlighted
    // The name is typed first and the Y/N question follows. N makes nothing, and the next Ins
    // begins with an empty name again. Small letters come out as capitals.
    RunResult r = RunBrowser(
        b, "<Ins><snap box>aaa<Enter><snap ask>N<snap no>"
           "<Ins>aaa<Enter>Y<snap before>"
           "<Ins>zzz<Enter>y<snap after>"
           "<Ins><Esc><Ins><Enter><snap esc>"  // Esc, and an empty name
           "<Ins>bbb<Enter>Y<snap exists><Enter><snap kept><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;

    const Snapshot& box = r.snap("box");
    EXPECT_EQ(BoxTitle(box), "New Directory Name");
    EXPECT_EQ(box.text(23, 12, 12), ".           ");
    EXPECT_EQ(box.text(45, 25, 6), "Cancel");
    EXPECT_EQ(BoxLine(r.snap("ask")), "Make AAA ? (Y/N)");

    // The highlight follows the directory, not the line: AAA sorts before DDD and pushes it from
    // entry 4 to 5, while ZZZ sorts after it and leaves it at 5. The path stays C:\DDD throughout.
    struct Case {
        const char* snap;
        Rows rows;
        int highlighted;
    } cases[] = {
        {"no", {"\\ (Root)", "├BBB", "├CALVO", "└DDD"}, 4},
        {"before", {"\\ (Root)", "├AAA", "├BBB", "├CALVO", "└DDD"}, 5},
        {"after", {"\\ (Root)", "├AAA", "├BBB", "├CALVO", "├DDD", "└ZZZ"}, 5},
        {"esc", {"\\ (Root)", "├AAA", "├BBB", "├CALVO", "├DDD", "└ZZZ"}, 5},
        {"kept", {"\\ (Root)", "├AAA", "├BBB", "├CALVO", "├DDD", "└ZZZ"}, 5},
    };
    for (const Case& c : cases) {
        const Snapshot& s = r.snap(c.snap);
        EXPECT_EQ(DirRows(s, static_cast<int>(c.rows.size())), c.rows) << c.snap << "\n"
                                                                      << ScreenText(r, c.snap);
        EXPECT_EQ(DirHighlight(s), c.highlighted) << c.snap;
        EXPECT_EQ(PathLine(s), "C:\\DDD") << c.snap;
        EXPECT_EQ(s.row(11).find("Directory"), std::string::npos) << c.snap;
    }
    EXPECT_EQ(BoxTitle(r.snap("exists")), "Access Denied");
    EXPECT_TRUE(fs::is_directory(b.c() / "AAA"));
    EXPECT_TRUE(fs::is_directory(b.c() / "ZZZ"));
}

TEST(MakeDir, AtThe300EntryLimitTheNewNameTakesThePlaceOfTheLast) {
    BrowserDrive b;
    char name[8];
    for (int i = 1; i <= 298; ++i) {  // with CALVO 299 subdirectories: the list is full
        std::snprintf(name, sizeof name, "D%03d", i);
        b.dir(name);
    }
    b.state("C:\\");
    RunResult r = RunBrowser(b, "<snap start><Enter><idle><Ins>a<Enter>Y<snap limit><Enter>"
                                "<End><snap end><Home><snap home><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // The root, CALVO and 298 more make exactly 300 entries, so the message already shows at the
    // start, before anything is added. The first Enter in the keys closes it.
    EXPECT_EQ(BoxTitle(r.snap("start")), "Max # of DIRs = 300");
    EXPECT_EQ(BoxTitle(r.snap("limit")), "Max # of DIRs = 300");
    // The limit is one of the list, not of the disk: A is made and D298 still exists there,
    // although the list has no line for it.
    EXPECT_TRUE(fs::is_directory(b.c() / "A"));
    EXPECT_TRUE(fs::is_directory(b.c() / "D298"));
    // A is entry 2; D298, the last entry, dropped out of the list.
    EXPECT_EQ(DirRows(r.snap("home"), 3), (Rows{"\\ (Root)", "├A", "├CALVO"}));
    // The root, A, CALVO and D001 to D297 are 300 again. The corner sign has moved to D297, the
    // new last entry.
    EXPECT_EQ(DirRowText(r.snap("end"), 18), "├D296");
    EXPECT_EQ(DirRowText(r.snap("end"), 19), "└D297");
}

TEST(RemoveDir, RemovesAnEmptyDirectoryAndRefusesTheOthers) {
    BrowserDrive b;
    b.dir("EMPTY");
    b.file("FULL/PLAN.DWG");
    b.dir("WORK");
    b.dir("ZLAST");
    b.state("C:\\");  // \, CALVO, EMPTY, FULL, WORK, ZLAST
    RunPlace place;
    // WORK is empty, so being the current directory is the one thing that keeps it from being
    // removed.
    place.hostCwd = (b.c() / "WORK").string();  // C:\WORK is the current directory of DOS
    // Removing a directory asks no question; Del acts at once. Two Downs lead from the root to
    // EMPTY, entry 3. Once it is gone FULL is on that line, so the next Del is for FULL and is
    // refused because of PLAN.DWG.
    RunResult r = RunBrowser(
        b, "<Del><snap base><Enter><Alt-R><snap rbase><Enter><snap basekept>"
           "<Down><Down><Del><snap removed>"
           "<Del><snap full><Enter><snap fullkept>"
           "<Down><Del><snap current><Enter>"
           "<End><Del><snap last><Esc><Esc>",
        place);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(BoxTitle(r.snap("base")), "Cannot Remove Base Dir");
    EXPECT_EQ(BoxTitle(r.snap("rbase")), "Cannot Rename Base Dir");
    EXPECT_EQ(BoxTitle(r.snap("full")), "Access Denied");
    EXPECT_EQ(BoxTitle(r.snap("current")), "Cannot Remove Current Dir");

    struct Case {
        const char* snap;
        Rows rows;
        int highlighted;
        const char* path;
    } cases[] = {
        {"basekept", {"\\ (Root)", "├CALVO", "├EMPTY", "├FULL", "├WORK", "└ZLAST"}, 1, "C:\\"},
        // The entry below moves onto the cursor line; its files are listed.
        {"removed", {"\\ (Root)", "├CALVO", "├FULL", "├WORK", "└ZLAST", ""}, 3, "C:\\FULL"},
        {"fullkept", {"\\ (Root)", "├CALVO", "├FULL", "├WORK", "└ZLAST", ""}, 3, "C:\\FULL"},
        // The last entry: the cursor goes to the new last entry.
        {"last", {"\\ (Root)", "├CALVO", "├FULL", "└WORK", "", ""}, 4, "C:\\WORK"},
    };
    for (const Case& c : cases) {
        const Snapshot& s = r.snap(c.snap);
        EXPECT_EQ(DirRows(s, 6), c.rows) << c.snap << "\n" << ScreenText(r, c.snap);
        EXPECT_EQ(DirHighlight(s), c.highlighted) << c.snap;
        EXPECT_EQ(PathLine(s), c.path) << c.snap;
    }
    // The file pane follows the highlight to FULL without a further key.
    EXPECT_EQ(PaneFile(r.snap("removed"), 1), "PLAN.DWG");
    EXPECT_EQ(TotalFiles(r.snap("removed")), "1 Files");
    EXPECT_FALSE(fs::exists(b.c() / "EMPTY"));
    EXPECT_FALSE(fs::exists(b.c() / "ZLAST"));
    EXPECT_TRUE(fs::exists(b.c() / "FULL" / "PLAN.DWG"));
    EXPECT_TRUE(fs::is_directory(b.c() / "WORK"));
}

TEST(RemoveDir, WithEntriesAboveThePaneTheEntryBeforeComesOntoTheCursorLine) {
    BrowserDrive b;
    for (int i = 1; i <= 25; ++i) b.dir(Numbered("D", i));
    b.state("C:\\");  // \, CALVO, D01 .. D25: 27 entries
    RunResult r = RunBrowser(b, "<End>" + Repeat("<Up>", 5) + "<snap before><Del><snap after><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& before = r.snap("before");
    EXPECT_EQ(DirHighlight(before), 14);
    EXPECT_EQ(DirRowText(before, 14), "├D20");
    const Snapshot& s = r.snap("after");
    EXPECT_EQ(DirHighlight(s), 14) << ScreenText(r, "after");
    EXPECT_EQ(DirRowText(s, 14), "├D19");
    EXPECT_EQ(DirRowText(s, 15), "├D21");
    EXPECT_EQ(DirRowText(s, 1), "├D06");
    EXPECT_EQ(DirRowText(s, 19), "└D25");
    EXPECT_EQ(PathLine(s), "C:\\D19");
    EXPECT_FALSE(fs::exists(b.c() / "D20"));
}

TEST(RenameDir, KeepsItsPlaceUntilTheListIsReadAgain) {
    BrowserDrive b;
    b.dir("AAA");
    b.file("AAA/PLAN.DWG");
    b.dir("MMM");
    b.state("C:\\", "*.*", 2, 2);  // \, AAA, CALVO, MMM: AAA highlighted
    // The field holds AAA and a dot. Three Dels leave the dot, and zzz goes in before it, giving
    // ZZZ. The second rename asks for mmm and meets the existing MMM.
    RunResult r = RunBrowser(
        b, "<Alt-R><snap box><Del><Del><Del>zzz<Enter><snap renamed>"
           "<Alt-R><Del><Del><Del>mmm<Enter><snap exists><Enter>"
           "<Alt-R>Q<Esc><snap esc>"
           "<Alt-D><Enter><snap reread><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& box = r.snap("box");
    EXPECT_EQ(BoxTitle(box), "Rename AAA To ...");
    EXPECT_EQ(box.text(23, 12, 12), "AAA.        ");
    EXPECT_EQ(BoxTitle(r.snap("exists")), "Access Denied");
    for (const char* snap : {"renamed", "esc"}) {
        const Snapshot& s = r.snap(snap);
        EXPECT_EQ(DirRows(s, 4), (Rows{"\\ (Root)", "├ZZZ", "├CALVO", "└MMM"})) << snap;
        EXPECT_EQ(DirHighlight(s), 2) << snap;
        EXPECT_EQ(PathLine(s), "C:\\ZZZ") << snap;
        EXPECT_EQ(PaneFile(s, 1), "PLAN.DWG") << snap;
    }
    // Enter at "Enter New Drive" re-reads both panes: now sorted; the cursor stays on entry 2.
    const Snapshot& again = r.snap("reread");
    EXPECT_EQ(DirRows(again, 4), (Rows{"\\ (Root)", "├CALVO", "├MMM", "└ZZZ"}));
    EXPECT_EQ(DirHighlight(again), 2);
    EXPECT_EQ(PathLine(again), "C:\\CALVO");
    // The file went along with its directory, so the rename acted on the directory itself.
    EXPECT_TRUE(fs::exists(b.c() / "ZZZ" / "PLAN.DWG"));
    EXPECT_FALSE(fs::exists(b.c() / "AAA"));
    EXPECT_TRUE(fs::is_directory(b.c() / "MMM"));
}

TEST(DirsAndFiles, OnAWriteProtectedDiskEveryCommandFailsAndNothingChanges) {
    BrowserDrive b("h");  // the program directory on D:, so that C: can be write-protected
    b.dir("DWG");
    b.file("DWG/PLAN.DWG");
    b.dir("EMPTY");
    b.state("C:\\", "*.*", 2, 2);  // \, DWG, EMPTY: DWG highlighted
    RunPlace place;
    place.cOptions = ":ro";
    place.drives['D'] = (b.root() / "h").string();
    // On a writable disk nothing would stand in the way of these commands, so it is the protection
    // that stops them: NEW is not there yet, EMPTY is empty, and the new names XMPTY and XLAN.DWG
    // are not taken.
    RunResult r = RunBrowser(
        b, "<Ins>new<Enter>Y<snap mkdir><Enter>"
           "<Down><Del><snap rmdir><Enter>"
           "<Alt-R><Del>x<Enter><snap rendir><Enter><snap dirs>"
           "<Up><Enter><Del>Y<snap erase><Enter>"
           "<Alt-R><Del>x<Enter><snap renfile><Enter><snap files><Esc><Esc><Esc>",
        place);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    for (const char* snap : {"mkdir", "rmdir", "rendir", "erase", "renfile"})
        EXPECT_EQ(BoxTitle(r.snap(snap)), "Disk is Write Protected") << snap << "\n"
                                                                     << ScreenText(r, snap);
    // NEW would sort after EMPTY, so the empty fourth row shows that the failed command did not
    // add it to the list.
    const Snapshot& dirs = r.snap("dirs");
    EXPECT_EQ(DirRows(dirs, 4), (Rows{"\\ (Root)", "├DWG", "└EMPTY", ""}));
    EXPECT_EQ(DirHighlight(dirs), 3);
    const Snapshot& files = r.snap("files");
    EXPECT_EQ(PaneFile(files, 1), "PLAN.DWG");
    EXPECT_EQ(HighlightedLine(files), 1);
    EXPECT_EQ(TotalFiles(files), "1 Files");
    EXPECT_TRUE(fs::exists(b.c() / "DWG" / "PLAN.DWG"));
    EXPECT_TRUE(fs::is_directory(b.c() / "EMPTY"));
    EXPECT_FALSE(fs::exists(b.c() / "NEW"));
}

TEST(ChangeDrive, EachDriveKeepsItsPlaceAndAFailedDriveChangesNothing) {
    BrowserDrive b;
    b.dir("AAA");
    b.dir("BBB");
    b.state("C:\\", "*.*", 3, 3);  // \, AAA, BBB, CALVO: BBB highlighted
    b.tmp().mkdir("d/P1");
    b.tmp().write("d/P2/TWO.DWG", "xx");
    RunPlace place;
    // A: answers as a drive that is not ready and D: is a host directory. Q: is not set up here,
    // which makes it the invalid one.
    place.drives['A'] = "!notready";
    place.drives['D'] = (b.root() / "d").string();
    // A letter acts at once, without Enter, and may be small or capital. Up in the box has no
    // effect on the d that follows. Two Downs on D: lead to P2, so that backd has a place other
    // than the root to return to.
    RunResult r = RunBrowser(
        b, "<Alt-D><snap box>a<snap notready><Enter><snap stay>"
           "<Alt-D><Esc><snap esc>"
           "<Alt-D>q<snap invalid><Enter>"
           "<Alt-D><Up>d<snap d><Down><Down><snap d2>"
           "<Alt-D>c<snap backc><Alt-D>D<snap backd><Esc><Esc>",
        place);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;

    const Snapshot& box = r.snap("box");
    EXPECT_EQ(BoxTitle(box), "Enter New Drive");
    EXPECT_EQ(box.text(23, 12, 2), "C:");
    EXPECT_TRUE(box.cursorShown);
    EXPECT_EQ(box.cursorColumn, 23);
    EXPECT_EQ(box.cursorRow, 12);
    EXPECT_EQ(box.text(45, 25, 6), "Cancel");
    EXPECT_EQ(BoxTitle(r.snap("notready")), "Drive Not Ready");
    EXPECT_EQ(BoxTitle(r.snap("invalid")), "Invalid Drive");

    // The first visit to D: starts at its root, entry 1. Later each drive comes back where it was
    // left, C: on BBB and D: on P2, both entry 3.
    struct Case {
        const char* snap;
        const char* path;
        const char* mask;
        Rows rows;
        int highlighted;
    } cases[] = {
        {"stay", "C:\\BBB", "C:*.*", {"\\ (Root)", "├AAA", "├BBB", "└CALVO"}, 3},
        {"esc", "C:\\BBB", "C:*.*", {"\\ (Root)", "├AAA", "├BBB", "└CALVO"}, 3},
        {"d", "D:\\", "D:*.*", {"\\ (Root)", "├P1", "└P2"}, 1},
        {"d2", "D:\\P2", "D:*.*", {"\\ (Root)", "├P1", "└P2"}, 3},
        {"backc", "C:\\BBB", "C:*.*", {"\\ (Root)", "├AAA", "├BBB", "└CALVO"}, 3},
        {"backd", "D:\\P2", "D:*.*", {"\\ (Root)", "├P1", "└P2"}, 3},
    };
    for (const Case& c : cases) {
        const Snapshot& s = r.snap(c.snap);
        EXPECT_EQ(PathLine(s), c.path) << c.snap << "\n" << ScreenText(r, c.snap);
        EXPECT_EQ(Trimmed(s.text(65, 3, 14)), c.mask) << c.snap;
        EXPECT_EQ(DirRows(s, static_cast<int>(c.rows.size())), c.rows) << c.snap;
        EXPECT_EQ(DirHighlight(s), c.highlighted) << c.snap;
        EXPECT_EQ(s.row(11).find("Drive"), std::string::npos) << c.snap;
    }
    // P2 is reached by arrow keys in d2 and by the drive change in backd; its files must be listed
    // either way.
    EXPECT_EQ(PaneFile(r.snap("d2"), 1), "TWO.DWG");
    EXPECT_EQ(PaneFile(r.snap("backd"), 1), "TWO.DWG");
    // Trying a drive puts DOS back on the drive and directory that were current.
    EXPECT_EQ(r.finalDrive, 'C');
}

// A damaged state file can start the browser on a "drive" that is no letter; leaving it for
// a real drive must work all the same.
TEST(ChangeDrive, LeavesADriveThatIsNoLetter) {
    BrowserDrive b;
    b.dir("AAA");
    // C: has not been visited in this run when the box takes the c, so it opens at its root.
    b.state("1:\\");
    RunResult r = RunBrowser(b, "<Alt-D>c<snap c><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& s = r.snap("c");
    EXPECT_EQ(PathLine(s), "C:\\") << ScreenText(r, "c");
    EXPECT_EQ(DirRows(s, 3), (Rows{"\\ (Root)", "├AAA", "└CALVO"}));
}

}  // namespace
