// Deleting and renaming files in the file pane of CALVORIN, run headless: the question on the
// file's line, the batch delete of tagged files, the pane and the totals after a delete, the
// rename box, and the files left on the host.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Fixture.h"

using namespace calvotest;

namespace {

// The browser starts on C:\ with DWG highlighted and the files of C:\DWG\ listed.
void StartInDwg(BrowserDrive& b, const std::vector<std::pair<std::string, int>>& files) {
    b.dir("DWG");
    b.state("C:\\DWG\\");
    for (const auto& [name, size] : files) b.file("DWG/" + name, static_cast<std::size_t>(size));
}

// Looks on the host itself, so it tells whether a delete really happened and not merely what the
// pane shows. The name is in the host's spelling, "Very Long A.dwg" and not VERYLO~1.DWG.
bool OnHost(BrowserDrive& b, const std::string& name) { return fs::exists(b.c() / "DWG" / name); }

// Takes the write bit from owner, group and others and leaves the other bits. A POSIX host lets a
// file be unlinked when its directory is writable, whatever the file's own bits, so the refusal
// expected below has to come from the DOS side.
void MakeReadOnly(BrowserDrive& b, const std::string& name) {
    fs::permissions(b.c() / "DWG" / name,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// The refusals N, Esc and an arrow key come first, and each must leave B.DWG in place so that the
// last Del meets the same file. The three closing Escs leave the file pane, open the exit window
// and end the run.
TEST(DeleteFile, AsksOnTheCursorLineAndOnlyYDeletes) {
    BrowserDrive b;
    StartInDwg(b, {{"A.DWG", 100}, {"B.DWG", 200}, {"C.DWG", 300}});
    RunResult r = RunBrowser(
        b, "<Enter><Down><Del><snap ask>N<snap keptn>"
           "<Del><Esc><snap keptesc><Del><Up><snap keptarrow>"
           "<Del>y<snap deleted><Esc><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;

    const Snapshot& ask = r.snap("ask");
    EXPECT_EQ(ask.text(18, 6, 22), " Delete File B.DWG ?  ") << ScreenText(r, "ask");
    EXPECT_EQ(ask.attr(18, 6), NormalAttr);
    EXPECT_EQ(ask.attr(31, 6), ReverseAttr);
    EXPECT_EQ(ask.attr(35, 6), ReverseAttr);
    EXPECT_EQ(ask.attr(36, 6), NormalAttr);
    EXPECT_TRUE(ask.cursorShown);
    EXPECT_EQ(ask.cursorColumn, 39);
    EXPECT_EQ(ask.cursorRow, 6);

    // The Up that answers the question is used up by it: in keptarrow the highlight has not moved
    // to A.DWG. The hidden text cursor shows that the question has ended.
    for (const char* snap : {"keptn", "keptesc", "keptarrow"}) {
        const Snapshot& s = r.snap(snap);
        EXPECT_EQ(HighlightedLine(s), 2) << snap;
        EXPECT_EQ(PaneFile(s, 2), "B.DWG") << snap;
        EXPECT_EQ(TotalFiles(s), "3 Files") << snap;
        EXPECT_FALSE(s.cursorShown) << snap;
    }

    const Snapshot& del = r.snap("deleted");
    EXPECT_EQ(PaneFile(del, 1), "A.DWG");
    EXPECT_EQ(PaneFile(del, 2), "C.DWG");
    EXPECT_EQ(HighlightedLine(del), 2);
    EXPECT_EQ(Trimmed(del.text(18, 7, 39)), "");
    EXPECT_EQ(TotalFiles(del), "2 Files");
    EXPECT_EQ(TotalBytesText(del), "400 Bytes");
    EXPECT_NE(del.text(36, 2, 21).find("Bytes Free"), std::string::npos);
    EXPECT_TRUE(OnHost(b, "A.DWG"));
    EXPECT_FALSE(OnHost(b, "B.DWG"));
    EXPECT_TRUE(OnHost(b, "C.DWG"));
}

TEST(DeleteFile, TheOnlyFileLeavesThePaneAtOnce) {
    BrowserDrive b;
    StartInDwg(b, {{"README", 10}});  // named README. to DOS, which ignores the dot
    // The Esc after the delete is the directory pane's: it opens the exit window.
    RunResult r = RunBrowser(b, "<Enter><Del><snap ask>Y<snap empty><Esc><snap exitwin><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.snap("ask").text(18, 5, 24), " Delete File README. ?  ");
    // With no line left to highlight, control falls back to the directory pane without an Esc: the
    // label at column 45 of row 25 reads Exit there and Cancel in the file pane.
    const Snapshot& s = r.snap("empty");
    EXPECT_EQ(s.text(18, 5, 16), " No *.* Files   ");
    EXPECT_EQ(TotalFiles(s), "0 Files");
    EXPECT_EQ(s.text(45, 25, 6), "Exit  ");
    EXPECT_EQ(Trimmed(s.text(65, 17, 14)), "None");
    EXPECT_EQ(r.snap("exitwin").text(30, 8, 11), "Exit Window");
    EXPECT_FALSE(OnHost(b, "README"));
}

TEST(DeleteFile, KeepsTheCursorLineInALongScrolledList) {
    BrowserDrive b;
    std::vector<std::pair<std::string, int>> files;
    for (int i = 1; i <= 25; ++i) files.push_back({Numbered("F", i) + ".DWG", 10});
    StartInDwg(b, files);
    RunResult r = RunBrowser(
        b, "<Enter>" + Repeat("<Down>", 21) + Repeat("<Up>", 10) + "<snap before><Del>Y<snap middle>"
           "<End><Del>Y<snap last>"
           "<Home><Del>Y<snap first><Esc><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    struct Case {
        const char* snap;
        int line;
        const char* file;
        const char* top;
        const char* bottom;
        const char* total;
    } cases[] = {
        {"before", 9, "F12.DWG", "F04.DWG", "F22.DWG", "25 Files"},
        // Records hidden above: the one before the deleted file comes onto the cursor line.
        {"middle", 9, "F11.DWG", "F03.DWG", "F22.DWG", "24 Files"},
        // The last file: the cursor goes to the new last file.
        {"last", 19, "F24.DWG", "F05.DWG", "F24.DWG", "23 Files"},
        // Nothing hidden above: the lines move up and the bottom line shows the next file.
        {"first", 1, "F02.DWG", "F02.DWG", "F21.DWG", "22 Files"},
    };
    // The gap left by F12 counts in the top and bottom names: F05 to F24 would be 20 names, but
    // without F12 they fill the 19 lines exactly. F02 to F21 works out the same way.
    for (const Case& c : cases) {
        const Snapshot& s = r.snap(c.snap);
        EXPECT_EQ(HighlightedLine(s), c.line) << c.snap << "\n" << ScreenText(r, c.snap);
        EXPECT_EQ(PaneFile(s, c.line), c.file) << c.snap;
        EXPECT_EQ(PaneFile(s, 1), c.top) << c.snap;
        EXPECT_EQ(PaneFile(s, 19), c.bottom) << c.snap;
        EXPECT_EQ(TotalFiles(s), c.total) << c.snap;
    }
    for (int gone : {12, 25, 1}) EXPECT_FALSE(OnHost(b, Numbered("F", gone) + ".DWG")) << gone;
    EXPECT_TRUE(OnHost(b, "F11.DWG"));
}

// The pane keeps the names it shows after a delete: the line still showing VERYLO~2.DWG is
// "Very Long B.dwg", and deleting it deletes that file, not the one after it.
TEST(DeleteFile, NamesOfLongHostNamesStayWithTheirFiles) {
    BrowserDrive b;
    // The names share their first six letters, so the number tells them apart: A is ~1, B ~2 and C
    // ~3. Numbering the two left anew after the first delete would give B ~1 and C ~2.
    StartInDwg(b, {{"Very Long A.dwg", 100}, {"Very Long B.dwg", 200}, {"Very Long C.dwg", 300}});
    RunResult r = RunBrowser(b, "<Enter><Del>Y<snap first><Del><snap ask>Y<snap second><Esc><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(PaneFile(r.snap("first"), 1), "VERYLO~2.DWG") << ScreenText(r, "first");
    EXPECT_EQ(r.snap("ask").text(18, 5, 29), " Delete File VERYLO~2.DWG ?  ");
    EXPECT_EQ(PaneFile(r.snap("second"), 1), "VERYLO~3.DWG") << ScreenText(r, "second");
    EXPECT_FALSE(OnHost(b, "Very Long A.dwg"));
    EXPECT_FALSE(OnHost(b, "Very Long B.dwg"));
    EXPECT_TRUE(OnHost(b, "Very Long C.dwg"));
}

TEST(DeleteFile, AReadOnlyFileShowsAccessDeniedAndStays) {
    BrowserDrive b;
    StartInDwg(b, {{"RO.DWG", 10}, {"RW.DWG", 20}});
    MakeReadOnly(b, "RO.DWG");
    RunResult r = RunBrowser(b, "<Enter><Del>Y<snap denied><Enter><snap after><Esc><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(BoxTitle(r.snap("denied")), "Access Denied");
    EXPECT_EQ(BoxLine(r.snap("denied")), "Press [Enter] to Continue");
    // The records must survive the failed delete too: the totals are still 10 + 20 = 30 bytes.
    const Snapshot& s = r.snap("after");
    EXPECT_EQ(HighlightedLine(s), 1);
    EXPECT_EQ(PaneFile(s, 1), "RO.DWG");
    EXPECT_EQ(PaneFile(s, 2), "RW.DWG");
    EXPECT_EQ(TotalFiles(s), "2 Files");
    EXPECT_EQ(TotalBytesText(s), "30 Bytes");
    EXPECT_TRUE(OnHost(b, "RO.DWG"));
}

// A, C and E of A..E tagged (the cursor ends on E).
const std::string TagACE = "<Enter><Space><Down><Space><Down><Space>";
const std::vector<std::pair<std::string, int>> FiveFiles = {
    {"A.DWG", 100}, {"B.DWG", 200}, {"C.DWG", 300}, {"D.DWG", 400}, {"E.DWG", 500}};

TEST(DeleteTagged, YesThenNoDeletesAllTaggedWithoutAsking) {
    BrowserDrive b;
    StartInDwg(b, FiveFiles);
    // Y agrees to the batch and N declines a question for each file, so this N still deletes all
    // three.
    RunResult r = RunBrowser(b, TagACE + "<Del><snap all>Y<snap each>N<snap done><Esc><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(BoxTitle(r.snap("all")), "Delete All");
    EXPECT_EQ(BoxLine(r.snap("all")), "Tagged files?");
    EXPECT_EQ(BoxTitle(r.snap("each")), "Confirm Removal of");
    EXPECT_EQ(BoxLine(r.snap("each")), "Each File?");
    const Snapshot& s = r.snap("done");
    EXPECT_EQ(PaneFile(s, 1), "B.DWG");
    EXPECT_EQ(PaneFile(s, 2), "D.DWG");
    EXPECT_EQ(Trimmed(s.text(18, 7, 39)), "");
    EXPECT_EQ(TotalFiles(s), "2 Files");
    EXPECT_EQ(TotalBytesText(s), "600 Bytes");
    EXPECT_EQ(Trimmed(s.text(59, 9, 18)), "");  // no "Tagged" block
    for (const char* f : {"A.DWG", "C.DWG", "E.DWG"}) EXPECT_FALSE(OnHost(b, f)) << f;
    for (const char* f : {"B.DWG", "D.DWG"}) EXPECT_TRUE(OnHost(b, f)) << f;
}

TEST(DeleteTagged, AskingEachFileAndEscEndsTheBatch) {
    BrowserDrive b;
    StartInDwg(b, FiveFiles);
    // The first Y accepts the batch, the second asks for a question per file, the third deletes
    // A.DWG. Esc at C.DWG ends the batch and not just that file, so E.DWG is kept without being
    // asked about.
    RunResult r = RunBrowser(b, TagACE + "<Del><idle>Y<idle>Y<snap q1>Y<snap q2><Esc><snap stopped>"
                                         "<Esc><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.snap("q1").text(18, 5, 21), " Delete File A.DWG ? ") << ScreenText(r, "q1");
    // A is gone; B is not tagged and is passed over.
    EXPECT_EQ(r.snap("q2").text(18, 6, 21), " Delete File C.DWG ? ") << ScreenText(r, "q2");
    EXPECT_EQ(PaneFile(r.snap("q2"), 1), "B.DWG");
    // C and E moved up a line when A went, to rows 6 and 8, and took their tags along; character
    // code 4 in column 18 is the tag mark. Their sizes give 300 + 500 = 800.
    const Snapshot& s = r.snap("stopped");
    EXPECT_EQ(PaneFile(s, 2), "C.DWG");
    EXPECT_EQ(s.code(18, 6), 4);  // still tagged
    EXPECT_EQ(s.code(18, 8), 4);  // E too
    EXPECT_EQ(TaggedFiles(s), "2 Files");
    EXPECT_EQ(TaggedBytesText(s), "800 Bytes");
    EXPECT_EQ(TotalFiles(s), "4 Files");
    EXPECT_FALSE(OnHost(b, "A.DWG"));
    for (const char* f : {"B.DWG", "C.DWG", "D.DWG", "E.DWG"}) EXPECT_TRUE(OnHost(b, f)) << f;
}

// Another program exchanges C:\SUB with a link to a directory outside the drive every 0.2 ms
// while the browser deletes the 300 tagged files of C:\SUB, in eight rounds: not one outside
// file is erased.
TEST(DeleteTagged, ADirectorySwappedForALinkOutMeanwhileErasesNothingOutside) {
    BrowserDrive b;
    b.dir("SUB");
    b.state("C:\\SUB\\");
    const fs::path outside = b.root() / "outside";
    fs::create_directories(outside);
    auto name = [](int i) {
        char n[16];
        std::snprintf(n, sizeof n, "F%03d.DWG", i);
        return std::string(n);
    };
    // The outside files bear the same names as those in C:\SUB, so a delete that followed the link
    // would find them. Their own text makes an overwritten file noticeable as well.
    for (int i = 0; i < 300; ++i) WriteFile(outside / name(i), "outside");
    fs::create_directory_symlink(outside, b.c() / "LINK");
    // RENAME_EXCHANGE swaps the two names in one atomic step, so neither is missing in between.
    // The same call swaps them back, so the directory and the link take turns at C:\SUB.
    auto exchange = [&] {
        return renameat2(AT_FDCWD, (b.c() / "SUB").c_str(), AT_FDCWD, (b.c() / "LINK").c_str(), RENAME_EXCHANGE) == 0;
    };
    int swaps = 0;
    for (int round = 0; round < 8; ++round) {
        // An odd number of swaps leaves the link at C:\SUB. Without swapping back, the refill
        // below would write through it into outside and spoil the texts counted at the end.
        if (fs::is_symlink(b.c() / "SUB")) exchange();
        for (int i = 0; i < 300; ++i) b.file("SUB/" + name(i), 100);
        std::atomic<bool> done{false};
        std::atomic<int> made{0};
        std::thread racer([&] {
            // From the delete's first file on: the browser has entered C:\SUB and tagged its files.
            while (!done && fs::exists(b.c() / "SUB" / name(0))) std::this_thread::yield();
            while (!done) {
                if (exchange()) ++made;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        // Space comes before Enter, so it is pressed in the directory pane and tags the whole
        // directory. The result is dropped, as the screen depends on where the swaps fall; the
        // outside files are what is judged.
        RunBrowser(b, "<Space><idle><Enter><idle><Del><idle>Y<idle>N<idle><Esc><idle><Esc><idle><Esc>");
        done = true;
        // Joining first means that no late swap can change the count or the place of the link when
        // the next round looks at C:\SUB.
        racer.join();
        swaps += made;
    }
    // Without this, a run in which no swap succeeded would pass with nothing tested.
    EXPECT_GT(swaps, 20) << "the race ran";
    int left = 0;
    // The comparison adds 1 or 0, so a missing file and a changed one both lower the count.
    for (const auto& e : fs::directory_iterator(outside)) left += ReadFile(e.path()) == "outside";
    EXPECT_EQ(left, 300) << "every outside file is still there";
}

TEST(DeleteTagged, NoOrEscAtTheQuestionsDeletesNothing) {
    BrowserDrive b;
    StartInDwg(b, FiveFiles);
    // Del is pressed three times with no tagging in between, so each refusal has to keep the tags
    // for the next one to ask about the batch again.
    RunResult r = RunBrowser(b, TagACE + "<Del><idle>N<snap no><Del><idle><Esc><snap esc>"
                                         "<Del><idle>Y<idle><Esc><snap esceach><Esc><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    for (const char* snap : {"no", "esc", "esceach"}) {
        const Snapshot& s = r.snap(snap);
        EXPECT_EQ(TotalFiles(s), "5 Files") << snap;
        EXPECT_EQ(TaggedFiles(s), "3 Files") << snap;
        EXPECT_EQ(HighlightedLine(s), 5) << snap;
        EXPECT_EQ(BoxTitle(s).find("Delete"), std::string::npos) << snap;
    }
    for (const auto& [f, size] : FiveFiles) EXPECT_TRUE(OnHost(b, f)) << f;
}

TEST(DeleteTagged, AFailedFileCountsAsKeptAndTheBatchGoesOn) {
    BrowserDrive b;
    // The sizes are powers of two, so a sum names its files: 5 bytes are A and C, 1 tagged byte is
    // A. The protected A.DWG comes first, so the loss of B.DWG proves that the batch went on past
    // the failure.
    StartInDwg(b, {{"A.DWG", 1}, {"B.DWG", 2}, {"C.DWG", 4}});
    MakeReadOnly(b, "A.DWG");
    RunResult r = RunBrowser(b, "<Enter><Space><Space><Del><idle>Y<idle>N<snap denied><Enter><snap after>"
                                "<Esc><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(BoxTitle(r.snap("denied")), "Access Denied");
    const Snapshot& s = r.snap("after");
    EXPECT_EQ(PaneFile(s, 1), "A.DWG");
    EXPECT_EQ(s.code(18, 5), 4);
    EXPECT_EQ(PaneFile(s, 2), "C.DWG");
    EXPECT_EQ(TotalFiles(s), "2 Files");
    EXPECT_EQ(TotalBytesText(s), "5 Bytes");
    EXPECT_EQ(TaggedFiles(s), "1 Files");
    EXPECT_EQ(TaggedBytesText(s), "1 Bytes");
    EXPECT_TRUE(OnHost(b, "A.DWG"));
    EXPECT_FALSE(OnHost(b, "B.DWG"));
    EXPECT_TRUE(OnHost(b, "C.DWG"));
}

TEST(RenameFile, TheLineChangesAtOnceAndTheListIsSortedWhenReadAgain) {
    BrowserDrive b;
    StartInDwg(b, {{"A.DWG", 10}, {"PLAN.DWG", 20}, {"Z.DWG", 30}});
    // Up and Down in the directory pane read the files of DWG again.
    RunResult r = RunBrowser(b, "<Enter><Alt-R><snap box><Del>plan2<Enter><snap renamed>"
                                "<Esc><Up><Down><Enter><snap reread><Esc><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // The field starts with the old name, in insert mode. Del takes away the A, leaving .DWG, and
    // plan2 goes in before it, which gives PLAN2.DWG in capitals.
    const Snapshot& box = r.snap("box");
    EXPECT_EQ(box.text(23, 11, 22), "Rename A.DWG To ...   ");
    EXPECT_EQ(box.text(23, 12, 12), "A.DWG       ");
    EXPECT_EQ(box.text(22, 13, 3), "Ins");
    EXPECT_EQ(box.text(45, 25, 6), "Cancel");
    // PLAN2.DWG stands before PLAN.DWG, out of order, because it keeps the line of A.DWG until the
    // directory is read again.
    const Snapshot& s = r.snap("renamed");
    EXPECT_EQ(PaneFile(s, 1), "PLAN2.DWG");
    EXPECT_EQ(PaneFile(s, 2), "PLAN.DWG");
    EXPECT_EQ(HighlightedLine(s), 1);
    EXPECT_EQ(s.text(31, 5, 8), "      10");  // size, time and tag stay
    EXPECT_EQ(s.row(11).find("Rename"), std::string::npos);  // the box is closed
    const Snapshot& again = r.snap("reread");
    EXPECT_EQ(PaneFile(again, 1), "PLAN.DWG");
    EXPECT_EQ(PaneFile(again, 2), "PLAN2.DWG");
    EXPECT_EQ(PaneFile(again, 3), "Z.DWG");
    EXPECT_FALSE(OnHost(b, "A.DWG"));
    EXPECT_EQ(ReadFile(b.c() / "DWG" / "PLAN2.DWG"), std::string(10, 'x'));
}

TEST(RenameFile, AnExistingNameOrEscKeepsTheOldName) {
    BrowserDrive b;
    StartInDwg(b, {{"PLAN.DWG", 20}, {"Z.DWG", 30}});
    // Del and plan turn Z.DWG into plan.DWG, which must clash with PLAN.DWG although it is typed
    // in small letters. Enter at the message closes the rename box too.
    RunResult r = RunBrowser(b, "<Enter><Down><Alt-R><Del>plan<Enter><snap exists><Enter><snap kept>"
                                "<Alt-R>Q<Esc><snap esc><Esc><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(BoxTitle(r.snap("exists")), "Access Denied");
    for (const char* snap : {"kept", "esc"}) {
        const Snapshot& s = r.snap(snap);
        EXPECT_EQ(PaneFile(s, 2), "Z.DWG") << snap;
        EXPECT_EQ(HighlightedLine(s), 2) << snap;
        EXPECT_EQ(s.row(11).find("Rename"), std::string::npos) << snap;
        EXPECT_EQ(s.text(45, 25, 6), "Cancel") << snap;  // still in the file pane
    }
    // The lengths 20 and 30 tell the two files apart, so an overwrite or a swap would be caught
    // here.
    EXPECT_EQ(ReadFile(b.c() / "DWG" / "PLAN.DWG"), std::string(20, 'x'));
    EXPECT_EQ(ReadFile(b.c() / "DWG" / "Z.DWG"), std::string(30, 'x'));
}

}  // namespace
