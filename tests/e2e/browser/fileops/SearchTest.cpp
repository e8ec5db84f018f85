// The mask command and the file search, run headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrowserRun.h"

using namespace calvotest;

namespace {

std::string PathLine(const Snapshot& s) { return Trimmed(s.text(1, 1, 79)); }
std::string MaskLine(const Snapshot& s) { return Trimmed(s.text(65, 3, 14)); }
bool BoxShown(const Snapshot& s) { return s.code(21, 10) == 201; }

std::vector<std::string> PaneFiles(const Snapshot& s) {
    std::vector<std::string> files;
    for (int line = 1; line <= 19; ++line) {
        std::string f = PaneFile(s, line);
        if (!f.empty()) files.push_back(f);
    }
    return files;
}

TEST(Masks, AltMStoresTheMaskWithoutWhatFollowsAStar) {
    struct Case {
        const char* keys;  // typed over the *.* the entry starts from
        const char* typed;
        const char* stored;
        std::vector<std::string> listed;
    } cases[] = {
        {"AB<Right>X.D", "AB*X.D*", "AB*.D*", {"ABC.DWG", "ABD.DXF"}},
        {"<Right>X.<Del>DWG", "*X.DWG", "*.DWG", {"ABC.DWG", "PLAN.DWG", "XAB.DWG"}},
        // Without a dot the mask is kept as typed and matches names without extension.
        {"<Del>PLAN.<Del>", "PLAN.", "PLAN", {"PLAN"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        BrowserDrive b;
        b.dir("DWG");
        for (const char* f : {"ABC.DWG", "ABD.DXF", "ABC.TXT", "XAB.DWG", "PLAN", "PLAN.DWG"})
            b.file(std::string("DWG/") + f);
        b.state("C:\\DWG\\");
        RunResult r = b.run(std::string("<Alt-M><snap box>") + k.keys +
                            "<snap typed><Enter><snap after><Esc><Esc>");
        ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
        const Snapshot& box = r.snap("box");
        EXPECT_EQ(box.text(23, 11, 14), "Enter New Mask");
        EXPECT_EQ(box.text(23, 12, 4), "*.* ");
        EXPECT_EQ(box.text(22, 13, 3), "Ins");
        EXPECT_EQ(box.text(45, 25, 6), "Cancel");
        EXPECT_TRUE(box.cursorShown);
        EXPECT_EQ(Trimmed(r.snap("typed").text(23, 12, 12)), k.typed);
        const Snapshot& a = r.snap("after");
        EXPECT_FALSE(BoxShown(a));
        EXPECT_EQ(MaskLine(a), std::string("C:") + k.stored);
        EXPECT_EQ(a.attr(65, 3), ReverseAttr);
        EXPECT_EQ(PathLine(a), "C:\\DWG");
        EXPECT_EQ(PaneFiles(a), k.listed);
        EXPECT_EQ(a.text(45, 25, 6), "Exit  ");
    }
}

TEST(Masks, EscAtTheMaskEntryChangesNothing) {
    BrowserDrive b;
    b.dir("DWG");
    b.file("DWG/A.DWG");
    b.file("DWG/B.TXT");
    b.state("C:\\DWG\\", "*.DWG");
    RunResult r = b.run(
        "<Alt-M>ABC<Esc><snap mask><Alt-F>X.<Esc><snap search><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
    for (const char* snap : {"mask", "search"}) {
        const Snapshot& s = r.snap(snap);
        EXPECT_FALSE(BoxShown(s)) << snap;
        EXPECT_EQ(MaskLine(s), "C:*.DWG") << snap;
        EXPECT_EQ(PathLine(s), "C:\\DWG") << snap;
        EXPECT_EQ(PaneFiles(s), std::vector<std::string>{"A.DWG"}) << snap;
    }
    // The mask remembered for the next start is the old one.
    EXPECT_NE(b.homeFile("CVDfault.Cfg").find("\r\n*.DWG\r\n"), std::string::npos);
}

// C:\ACAD (a drawing, with SUB below it holding another), C:\B (none) with C below it, which
// holds a drawing and the subdirectories D and E, each with one drawing. The root's entries
// are \, ACAD, B and CALVO (the program directory).
void SearchTree(BrowserDrive& b) {
    b.file("ACAD/HOUSE.DWG");
    b.file("ACAD/NOTES.TXT");
    b.file("ACAD/SUB/X.DWG");
    b.file("B/README.TXT");
    b.file("B/C/C1.DWG");
    b.file("B/C/D/D1.DWG");
    b.file("B/C/E/E1.DWG");
    b.state("C:\\", "*.*", 3, 3);
}

TEST(FileSearch, WalksTheTreeAndStopsWhereFilesMatch) {
    BrowserDrive b;
    SearchTree(b);
    struct Stop {
        const char* path;
        const char* file;
        const char* leave;  // the key that leaves the file pane
    } stops[] = {
        {"C:\\ACAD", "HOUSE.DWG", "<Esc>"},
        // A command key leaves the pane; the walk goes on with the question.
        {"C:\\ACAD\\SUB", "X.DWG", "<Alt-S>"},
        {"C:\\B\\C", "C1.DWG", "<Enter>"},
        {"C:\\B\\C\\D", "D1.DWG", "<Esc>"},
        {"C:\\B\\C\\E", "E1.DWG", "<Esc>"},
        // Climbing out of C, the last entry of B's list, offers C's own files again.
        {"C:\\B\\C", "C1.DWG", "<Esc>"},
    };
    std::string keys = "<Alt-F><snap box>.<Del>DWG<Enter>";
    for (std::size_t i = 0; i < std::size(stops); ++i)
        keys += "<snap stop" + std::to_string(i) + ">" + stops[i].leave + "<snap q" +
                std::to_string(i) + ">Y";
    keys += "<snap done><Esc><Esc>";
    RunResult r = b.run(keys);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");

    const Snapshot& box = r.snap("box");
    EXPECT_EQ(box.text(23, 11, 22), "Enter File Search Mask");
    EXPECT_EQ(box.text(45, 25, 6), "Cancel");
    for (std::size_t i = 0; i < std::size(stops); ++i) {
        SCOPED_TRACE(i);
        const Snapshot& s = r.snap("stop" + std::to_string(i));
        EXPECT_FALSE(BoxShown(s)) << ScreenText(r, "stop" + std::to_string(i));
        EXPECT_EQ(PathLine(s), stops[i].path);
        EXPECT_EQ(HighlightedLine(s), 1);
        EXPECT_EQ(PaneFiles(s), std::vector<std::string>{stops[i].file});
        EXPECT_EQ(MaskLine(s), "C:*.DWG");
        const Snapshot& q = r.snap("q" + std::to_string(i));
        EXPECT_EQ(q.text(23, 11, 16), "Find File: *.DWG");
        EXPECT_EQ(q.text(23, 12, 19), "Continue Searching?");
    }
    // Enter on C1.DWG selected it, although a command key had left the pane before.
    EXPECT_EQ(Trimmed(r.snap("q2").text(65, 15, 14)), "C:C");
    EXPECT_EQ(Trimmed(r.snap("q2").text(65, 17, 14)), "C1.DWG");
    // The walk ends back at the root, on its last entry.
    const Snapshot& d = r.snap("done");
    EXPECT_FALSE(BoxShown(d));
    EXPECT_EQ(PathLine(d), "C:\\CALVO");
    EXPECT_EQ(Trimmed(d.text(3, 8, 12)), "\xe2\x94\x94" "CALVO");
    EXPECT_EQ(d.text(18, 5, 17), " No *.DWG Files  ");
    EXPECT_EQ(MaskLine(d), "C:*.DWG");
}

TEST(FileSearch, NAtTheQuestionEndsTheSearchInThatDirectory) {
    BrowserDrive b;
    SearchTree(b);
    RunResult r = b.run(
        "<Alt-F>.<Del>DWG<Enter><snap acad><Enter><snap q>N<snap done><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
    EXPECT_EQ(PathLine(r.snap("acad")), "C:\\ACAD");
    const Snapshot& q = r.snap("q");
    EXPECT_EQ(Trimmed(q.text(65, 15, 14)), "C:ACAD");
    EXPECT_EQ(Trimmed(q.text(65, 17, 14)), "HOUSE.DWG");
    const Snapshot& d = r.snap("done");
    EXPECT_FALSE(BoxShown(d));
    EXPECT_EQ(PathLine(d), "C:\\ACAD");
    EXPECT_EQ(PaneFiles(d), std::vector<std::string>{"HOUSE.DWG"});
    EXPECT_EQ(Trimmed(d.text(65, 17, 14)), "HOUSE.DWG");
    EXPECT_EQ(MaskLine(d), "C:*.DWG");
}

TEST(FileSearch, NothingMatchingWalksTheWholeTreeWithoutAQuestion) {
    BrowserDrive b;
    SearchTree(b);
    RunResult r = b.run("<Alt-F>.<Del>XYZ<Enter><snap done><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
    const Snapshot& d = r.snap("done");
    EXPECT_FALSE(BoxShown(d)) << ScreenText(r, "done");
    EXPECT_EQ(PathLine(d), "C:\\CALVO");
    EXPECT_EQ(d.text(18, 5, 17), " No *.XYZ Files  ");
    EXPECT_EQ(MaskLine(d), "C:*.XYZ");
}

// Directory links that loop (two links to "." in the root, a link to an ancestor deeper down)
// are gone into once each: the walk ends by itself at the root.
TEST(FileSearch, LinksThatLoopDoNotMakeTheWalkEndless) {
    BrowserDrive b;
    SearchTree(b);
    fs::create_directory_symlink(".", b.c() / "SELF1");
    fs::create_directory_symlink(".", b.c() / "SELF2");
    fs::create_directory_symlink("../..", b.c() / "B/C/UP");
    RunResult r = b.run("<Alt-F>.<Del>XYZ<Enter><snap done><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
    const Snapshot& d = r.snap("done");
    EXPECT_FALSE(BoxShown(d)) << ScreenText(r, "done");
    EXPECT_EQ(d.text(18, 5, 17), " No *.XYZ Files  ");
    EXPECT_EQ(MaskLine(d), "C:*.XYZ");
}

TEST(FileSearch, AKeyPressedDuringTheWalkBringsUpTheQuestion) {
    BrowserDrive b;
    SearchTree(b);
    // The x is typed ahead of the walk; the question empties the buffer before it reads.
    RunResult r = b.run("<Alt-F>.<Del>XYZ<Enter>x<snap q>N<snap done><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
    const Snapshot& q = r.snap("q");
    EXPECT_EQ(q.text(23, 11, 16), "Find File: *.XYZ");
    EXPECT_EQ(q.text(23, 12, 19), "Continue Searching?");
    // N ends the search at once, at the root where it began.
    const Snapshot& d = r.snap("done");
    EXPECT_FALSE(BoxShown(d));
    EXPECT_EQ(PathLine(d), "C:\\");
    EXPECT_EQ(d.attr(4, 5), ReverseAttr);
    EXPECT_EQ(d.text(3, 2, 13), "═════════════");
}

}  // namespace
