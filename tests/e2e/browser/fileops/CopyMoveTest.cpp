// Copy and move of tagged files, run headless: the two Alt-C steps, the panels below the
// panes, the batch and its questions, and the files left on the host.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <string>

#include "BrowserRun.h"

using namespace calvotest;

namespace {

// 5 June 1995, 10:20:30 local time: an even second, so the DOS time stamp holds it exactly.
std::time_t SourceTime() {
    std::tm tm{};
    tm.tm_year = 95;
    tm.tm_mon = 5;
    tm.tm_mday = 5;
    tm.tm_hour = 10;
    tm.tm_min = 20;
    tm.tm_sec = 30;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::time_t HostTime(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mtime;
}

void SetHostTime(const fs::path& p, std::time_t t) {
    struct utimbuf times {t, t};
    ASSERT_EQ(::utime(p.c_str(), &times), 0) << p;
}

// A source file with its own contents and date.
void SourceFile(BrowserDrive& b, const std::string& relative, const std::string& contents,
                std::time_t time = SourceTime()) {
    fs::path p = b.tmp().write("c/" + relative, contents);
    SetHostTime(p, time);
}

// The names in a host directory, sorted.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

void ExpectCopyOf(const fs::path& source, const fs::path& copy) {
    ASSERT_TRUE(fs::exists(copy)) << copy;
    EXPECT_EQ(ReadFile(copy), ReadFile(source)) << copy;
    EXPECT_EQ(HostTime(copy), HostTime(source)) << copy;
}

// C:\SRC with three files (one without extension) and an empty C:\DST; the browser starts on
// C:\ with SRC highlighted (entries \, CALVO, DST, SRC), so Up highlights DST.
void SourceAndDestination(BrowserDrive& b) {
    b.dir("DST");
    SourceFile(b, "SRC/A.DWG", std::string(100, 'a'));
    SourceFile(b, "SRC/B.TXT", "bee\r\n", SourceTime() + 3600);
    SourceFile(b, "SRC/README", "read me");
    b.state("C:\\SRC\\");
}

// The panel rows: the separator with its label on `row`, the path on the next row.
void ExpectPanel(const Snapshot& s, int row, const std::string& label, const std::string& path) {
    EXPECT_EQ(s.code(1, row), 204) << row;
    EXPECT_EQ(s.code(2, row), 205) << row;
    EXPECT_EQ(s.text(3, row, static_cast<int>(label.size())), label) << row;
    EXPECT_EQ(s.attr(3, row), HeadingAttr) << row;
    EXPECT_EQ(s.code(79, row), 205) << row;
    EXPECT_EQ(s.code(80, row), 185) << row;
    EXPECT_EQ(Trimmed(s.text(3, row + 1, 76)), path) << row + 1;
    EXPECT_EQ(s.attr(3, row + 1), ReverseAttr) << row + 1;
    EXPECT_EQ(s.attr(3 + static_cast<int>(path.size()), row + 1), NormalAttr) << row + 1;
}

// The main screen without panels: the divider ends on the bottom frame line.
void ExpectNoPanel(const Snapshot& s) {
    EXPECT_EQ(s.code(57, 23), 179);
    EXPECT_EQ(s.code(1, 24), 200);
    EXPECT_EQ(s.code(57, 24), 207);
    EXPECT_EQ(s.text(45, 25, 6), "Exit  ");
}

TEST(CopyMove, CopiesTheTaggedFilesIntoTheHighlightedDirectory) {
    BrowserDrive b;
    SourceAndDestination(b);
    RunResult r = b.run(
        "<Space><Alt-C><snap ask>C<snap highlight><Up><snap pending>"
        "<Alt-C><snap names>N<snap complete><Enter><snap after><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");

    // The question, with the initials of Copy and Move as the keys.
    const Snapshot& ask = r.snap("ask");
    EXPECT_EQ(ask.text(23, 11, 20), "Copy or Move files? ");
    EXPECT_EQ(ask.attr(23, 11), HeadingAttr);
    EXPECT_EQ(ask.attr(24, 11), ReverseAttr);
    EXPECT_EQ(ask.text(31, 11, 1), "M");
    EXPECT_EQ(ask.attr(31, 11), HeadingAttr);
    EXPECT_TRUE(ask.cursorShown);
    EXPECT_EQ(ask.cursorColumn, 43);
    EXPECT_EQ(ask.cursorRow, 11);

    // The source panel replaces the panes' last two lines; the box waits for the next key.
    const Snapshot& hl = r.snap("highlight");
    EXPECT_EQ(hl.text(23, 11, 23), "  Highlight Destination");
    EXPECT_EQ(hl.text(23, 12, 22), "  Press [Alt][C] Again");
    EXPECT_EQ(hl.attr(25, 12), ReverseAttr);
    EXPECT_FALSE(hl.cursorShown);
    const Snapshot& p = r.snap("pending");
    ExpectPanel(p, 22, "Copy From", "C:\\SRC");
    EXPECT_EQ(p.code(57, 21), 179);
    EXPECT_EQ(p.code(57, 22), 207);
    EXPECT_EQ(p.code(57, 24), 205);
    EXPECT_EQ(p.text(45, 25, 6), "Cancel");
    EXPECT_EQ(Trimmed(p.text(1, 1, 79)), "C:\\DST");

    const Snapshot& q = r.snap("names");
    EXPECT_EQ(q.text(23, 11, 26), "Should Copied file(s) have");
    EXPECT_EQ(q.text(23, 12, 18), "Different Name(s)?");

    // Both panels stand below the shortened panes; the last file is named in them.
    const Snapshot& c = r.snap("complete");
    EXPECT_EQ(c.text(23, 11, 17), "Copy Complete ...");
    EXPECT_EQ(c.text(23, 12, 25), "Press [Enter] to Continue");
    EXPECT_EQ(c.attr(23, 12), ReverseAttr);
    EXPECT_EQ(c.attr(48, 12), ReverseAttr);
    ExpectPanel(c, 20, "Copy From", "C:\\SRC\\README");
    ExpectPanel(c, 22, "Copy To  ", "C:\\DST\\README");
    EXPECT_EQ(c.code(57, 19), 179);
    EXPECT_EQ(c.code(57, 20), 207);
    EXPECT_EQ(c.code(57, 22), 205);
    EXPECT_EQ(c.code(1, 24), 200);
    EXPECT_EQ(c.code(57, 24), 205);
    EXPECT_EQ(Trimmed(c.text(59, 9, 18)), "");
    EXPECT_EQ(Trimmed(c.text(62, 10, 15)), "");

    // Afterwards the main screen is whole again and lists the copies.
    const Snapshot& a = r.snap("after");
    ExpectNoPanel(a);
    EXPECT_EQ(PaneFile(a, 1), "A.DWG");
    EXPECT_EQ(PaneFile(a, 2), "B.TXT");
    EXPECT_EQ(PaneFile(a, 3), "README");
    EXPECT_EQ(Trimmed(a.text(62, 7, 16)), "3 Files");

    for (const char* f : {"A.DWG", "B.TXT", "README"})
        ExpectCopyOf(b.c() / "SRC" / f, b.c() / "DST" / f);
    EXPECT_EQ(Names(b.c() / "SRC"), (std::vector<std::string>{"A.DWG", "B.TXT", "README"}));
    EXPECT_FALSE(b.hasHomeFile("TagFile.LST"));
}

// A host file named like the null device is listed under an alias, and that alias is what
// the copy reads: the copy holds the drawing, not the nothing the device gives, and keeps
// the host name.
TEST(CopyMove, AFileNamedLikeADeviceIsCopiedItself) {
    BrowserDrive b;
    b.dir("DST");
    SourceFile(b, "SRC/nul.dwg", "the drawing");
    b.state("C:\\SRC\\");
    RunResult r = b.run("<snap list><Space><Alt-C>C<Up><Alt-C><idle>N<snap complete><Enter><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
    EXPECT_EQ(PaneFile(r.snap("list"), 1), "NUL~1.DWG");
    EXPECT_EQ(r.snap("complete").text(23, 11, 17), "Copy Complete ...");
    ExpectCopyOf(b.c() / "SRC" / "nul.dwg", b.c() / "DST" / "nul.dwg");
    EXPECT_EQ(Names(b.c() / "DST"), (std::vector<std::string>{"nul.dwg"}));
}

TEST(CopyMove, TheListFileHoldsTheCountAndTheTaggedNames) {
    BrowserDrive b;
    SourceAndDestination(b);
    // Tag B.TXT and README in the file pane, whose Alt-C starts the copy as in the directory
    // pane; the run ends while the copy is pending.
    RunResult r = b.run("<Enter><Down><Space><Space><Alt-C>C<snap highlight>");
    ASSERT_EQ(r.exitCode, 86) << r.stderrText;
    EXPECT_EQ(b.homeFile("TagFile.LST"), "2\r\nB.TXT\r\nREADME.\r\n");
}

// A copy or move killed anywhere in its batch leaves nothing that the same operation, run
// again on what is left, trips on: it completes, and every file is where it belongs, whole.
TEST(CopyMove, KilledAnywhereTheSameOperationRunAgainCompletes) {
    for (const char op : {'C', 'M'}) {
        for (const char* point : {"write:1", "close:2", "commit:2", "rename:1", "rename:2", "rename:3"}) {
            if (op == 'C' && std::string(point).rfind("rename", 0) == 0) continue;  // a copy renames nothing
            SCOPED_TRACE(std::string(1, op) + " killed at " + point);
            BrowserDrive b;
            SourceAndDestination(b);
            const std::string keys =
                std::string("<Space><Alt-C><idle>") + op + "<idle><Up><Alt-C><idle>N<idle><snap complete><Enter><idle><Esc><idle><Esc>";
            b.stopAt = point;
            RunResult killed = b.run(keys);
            ASSERT_EQ(killed.exitCode, -1) << "not stopped at " << point;
            b.stopAt.clear();
            b.state("C:\\SRC\\");  // where the user goes again
            if (!Names(b.c() / "SRC").empty()) {
                RunResult again = b.run(keys);
                ASSERT_EQ(again.exitCode, 0) << again.stderrText << ScreenText(again, "end");
                EXPECT_EQ(again.snap("complete").text(23, 11, 17), op == 'C' ? "Copy Complete ..." : "Move Complete ...");
            }
            EXPECT_EQ(Names(b.c() / "DST"), (std::vector<std::string>{"A.DWG", "B.TXT", "README"}));
            EXPECT_EQ(ReadFile(b.c() / "DST/A.DWG"), std::string(100, 'a'));
            EXPECT_EQ(ReadFile(b.c() / "DST/B.TXT"), "bee\r\n");
            EXPECT_EQ(Names(b.c() / "SRC"), op == 'C' ? (std::vector<std::string>{"A.DWG", "B.TXT", "README"})
                                                      : std::vector<std::string>{});
        }
    }
}

TEST(CopyMove, MovesUnderARenameMask) {
    BrowserDrive b;
    b.dir("DST");
    SourceFile(b, "SRC/PLAN.DWG", "plan");
    SourceFile(b, "SRC/NOTE.TXT", "note");
    b.state("C:\\SRC\\");
    // The mask entry starts from *.* : A, then . and B A K give A*.BAK.
    RunResult r = b.run(
        "<Space><Alt-C>M<Up><Alt-C><snap names>Y<snap mask>A.BAK<snap typed><Enter>"
        "<snap complete><Enter><snap after><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
    EXPECT_EQ(r.snap("names").text(23, 11, 25), "Should Moved file(s) have");
    const Snapshot& m = r.snap("mask");
    EXPECT_EQ(m.text(23, 11, 20), "Enter \"Move To\" Mask");
    EXPECT_EQ(m.text(23, 12, 4), "*.* ");
    EXPECT_EQ(m.text(45, 25, 6), "Cancel");
    EXPECT_EQ(r.snap("typed").text(23, 12, 7), "A*.BAK ");
    const Snapshot& c = r.snap("complete");
    EXPECT_EQ(c.text(23, 11, 17), "Move Complete ...");
    ExpectPanel(c, 20, "Move From", "C:\\SRC\\PLAN.DWG");
    ExpectPanel(c, 22, "Move To  ", "C:\\DST\\ALAN.BAK");
    // The rename mask is not the list's mask.
    EXPECT_EQ(Trimmed(r.snap("after").text(65, 3, 14)), "C:*.*");

    EXPECT_TRUE(Names(b.c() / "SRC").empty());
    EXPECT_EQ(Names(b.c() / "DST"), (std::vector<std::string>{"ALAN.BAK", "AOTE.BAK"}));
    EXPECT_EQ(ReadFile(b.c() / "DST" / "ALAN.BAK"), "plan");
    EXPECT_EQ(HostTime(b.c() / "DST" / "ALAN.BAK"), SourceTime());
    EXPECT_EQ(ReadFile(b.c() / "DST" / "AOTE.BAK"), "note");
}

TEST(CopyMove, AMaskWithoutADotGivesEveryFileTheSameName) {
    struct Case {
        const char* mode;
        std::vector<std::string> source;  // SRC afterwards
        std::vector<std::string> error;   // error boxes, in order
    } cases[] = {
        // A copy overwrites the previous one each time.
        {"C", {"A.TXT", "B.TXT", "C"}, {}},
        // A move fails from the second file on: the name exists.
        {"M", {"B.TXT", "C"}, {"Access Denied", "Access Denied"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        BrowserDrive b;
        b.dir("DST");
        SourceFile(b, "SRC/A.TXT", "first");
        SourceFile(b, "SRC/B.TXT", "second");
        SourceFile(b, "SRC/C", "third");
        b.state("C:\\SRC\\");
        // Del takes the "*" of the name away, "." steps into the extension, Del takes its
        // "*": NEW.
        std::string keys = std::string("<Space><Alt-C>") + k.mode +
                           "<Up><Alt-C><idle>Y<idle><Del>NEW.<Del><snap typed><Enter>";
        for (std::size_t i = 0; i < k.error.size(); ++i)
            keys += "<snap err" + std::to_string(i) + "><Enter>" + (i == 0 ? "<idle>Y" : "");
        keys += "<snap complete><Enter><Esc><Esc>";
        RunResult r = b.run(keys);
        ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
        EXPECT_EQ(r.snap("typed").text(23, 12, 5), "NEW. ");
        for (std::size_t i = 0; i < k.error.size(); ++i)
            EXPECT_EQ(Trimmed(r.snap("err" + std::to_string(i)).text(23, 11, 27)), k.error[i]);
        EXPECT_EQ(r.snap("complete").text(23, 11, 17),
                  std::string(k.mode[0] == 'C' ? "Copy" : "Move") + " Complete ...");
        EXPECT_EQ(Names(b.c() / "DST"), std::vector<std::string>{"NEW"});
        EXPECT_EQ(ReadFile(b.c() / "DST" / "NEW"), k.mode[0] == 'C' ? "third" : "first");
        EXPECT_EQ(Names(b.c() / "SRC"), k.source);
    }
}

TEST(CopyMove, CopyOntoItselfFailsForEveryFileAndAsksWhileTwoRemain) {
    BrowserDrive b;
    SourceAndDestination(b);
    RunResult r = b.run(
        "<Space><Alt-C>C<Alt-C><idle>N<snap err1><Enter><snap cont1>Y<snap err2><Enter>"
        "<snap cont2>Y<snap err3><Enter><snap complete><Enter><snap after><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
    for (const char* snap : {"err1", "err2", "err3"})
        EXPECT_EQ(r.snap(snap).text(23, 11, 27), "Can't Copy File Onto Itself") << snap;
    const Snapshot& c1 = r.snap("cont1");
    EXPECT_EQ(c1.text(23, 11, 17), "Copying files ...");
    EXPECT_EQ(c1.text(23, 12, 27), "Continue?                  ");
    EXPECT_EQ(c1.attr(23, 12), ReverseAttr);
    EXPECT_EQ(c1.attr(48, 12), ReverseAttr);
    EXPECT_TRUE(c1.cursorShown);
    EXPECT_EQ(c1.cursorColumn, 33);
    EXPECT_EQ(c1.cursorRow, 12);
    EXPECT_EQ(c1.text(45, 25, 6), "Cancel");
    ExpectPanel(c1, 20, "Copy From", "C:\\SRC\\A.DWG");
    ExpectPanel(c1, 22, "Copy To  ", "C:\\SRC\\A.DWG");
    ExpectPanel(r.snap("cont2"), 20, "Copy From", "C:\\SRC\\B.TXT");
    // The last file fails without the question.
    EXPECT_EQ(r.snap("complete").text(23, 11, 17), "Copy Complete ...");
    ExpectNoPanel(r.snap("after"));
    EXPECT_EQ(ReadFile(b.c() / "SRC" / "A.DWG"), std::string(100, 'a'));
    EXPECT_EQ(HostTime(b.c() / "SRC" / "B.TXT"), SourceTime() + 3600);
    EXPECT_EQ(ReadFile(b.c() / "SRC" / "README"), "read me");
    EXPECT_EQ(Names(b.c() / "SRC"), (std::vector<std::string>{"A.DWG", "B.TXT", "README"}));
}

TEST(CopyMove, NoOrEscAtContinueOrEscDuringTheBatchEndsItWithoutTheCompletionBox) {
    struct Case {
        const char* name;
        const char* keys;
        std::vector<std::string> copied;
    } cases[] = {
        {"N", "<Alt-C><idle>N<idle><Enter><snap cont>N<snap after>", {}},
        {"Esc", "<Alt-C><idle>N<idle><Enter><snap cont><Esc><snap after>", {}},
        // A key typed during the batch is looked at after each file.
        {"typed Esc", "<Up><Alt-C><idle>N<Esc><snap after>", {"A.DWG"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BrowserDrive b;
        SourceAndDestination(b);
        RunResult r = b.run(std::string("<Space><Alt-C>C") + k.keys + "<Esc><Esc>");
        ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
        if (r.has("cont")) {
            EXPECT_EQ(r.snap("cont").text(23, 12, 10), "Continue? ");
        }
        const Snapshot& a = r.snap("after");
        ExpectNoPanel(a);
        EXPECT_EQ(Trimmed(a.text(23, 11, 27)), "");
        EXPECT_EQ(Names(b.c() / "DST"), k.copied);
        EXPECT_FALSE(b.hasHomeFile("TagFile.LST"));
    }
}

TEST(CopyMove, EscAtEachQuestionDropsTheOperation) {
    struct Case {
        const char* name;
        const char* keys;
        bool listKept;  // TagFile.LST stays when nothing was pending
    } cases[] = {
        {"Copy or Move", "<Alt-C><Esc><snap after>", true},
        {"Different Name(s)", "<Alt-C>C<Up><Alt-C><idle><Esc><snap after>", false},
        {"mask entry", "<Alt-C>C<Up><Alt-C><idle>Y<idle><Esc><snap after>", false},
        {"Clear From screen, Esc", "<Alt-C>C<Up><Esc><idle><Esc><snap after>", false},
        {"Clear From screen, Y", "<Alt-C>M<Up><Esc><idle>Y<snap after>", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BrowserDrive b;
        SourceAndDestination(b);
        // After the operation is gone, Esc ends the command loop and Esc the program.
        RunResult r = b.run(std::string("<Space>") + k.keys + "<Esc><Esc>");
        ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
        ExpectNoPanel(r.snap("after"));
        EXPECT_TRUE(Names(b.c() / "DST").empty());
        EXPECT_EQ(Names(b.c() / "SRC"), (std::vector<std::string>{"A.DWG", "B.TXT", "README"}));
        EXPECT_EQ(b.hasHomeFile("TagFile.LST"), k.listKept);
    }
}

TEST(CopyMove, EscWhilePendingAsksAndNKeepsTheOperation) {
    BrowserDrive b;
    SourceAndDestination(b);
    RunResult r = b.run(
        "<Space><Alt-C>C<Up><Esc><snap clear>N<snap kept>"
        "<Alt-C><idle>N<snap complete><Enter><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
    const Snapshot& q = r.snap("clear");
    EXPECT_EQ(q.text(23, 11, 27), "Copy\\Move Mask Selected ...");
    EXPECT_EQ(q.text(23, 12, 18), "Clear From screen?");
    const Snapshot& k = r.snap("kept");
    ExpectPanel(k, 22, "Copy From", "C:\\SRC");
    EXPECT_EQ(k.text(45, 25, 6), "Cancel");
    EXPECT_EQ(r.snap("complete").text(23, 11, 17), "Copy Complete ...");
    EXPECT_EQ(Names(b.c() / "DST"), (std::vector<std::string>{"A.DWG", "B.TXT", "README"}));
}

TEST(CopyMove, WithoutTaggedFilesNothingBecomesPending) {
    BrowserDrive b;
    SourceAndDestination(b);
    RunResult r = b.run("<Alt-C><snap none><Enter><snap after><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
    const Snapshot& n = r.snap("none");
    EXPECT_EQ(n.text(23, 11, 23), "  No Tagged Files Found");
    EXPECT_EQ(n.text(23, 12, 20), "     Use [Space Bar]");
    ExpectNoPanel(r.snap("after"));
    EXPECT_FALSE(b.hasHomeFile("TagFile.LST"));

    // A directory without files: Alt-C does nothing at all (Esc then ends the loop).
    BrowserDrive e;
    e.dir("EMPTY");
    e.state("C:\\EMPTY\\");
    RunResult r2 = e.run("<Alt-C><snap none><Esc><snap exitwin><Esc>");
    ASSERT_EQ(r2.exitCode, 0) << r2.stderrText << ScreenText(r2, "end");
    EXPECT_EQ(Trimmed(r2.snap("none").text(23, 11, 27)), "");
    EXPECT_EQ(r2.snap("exitwin").text(30, 8, 11), "Exit Window");
}

// A run with the drive setting `drives` in place of the fixture's own.
RunResult RunWithDrives(BrowserDrive& b, const std::string& keys, const std::string& drives) {
    RunOptions o;
    o.hostProgram = (b.homeDir() / "CALVORIN.EXE").string();
    o.keys = keys;
    o.drivesSetting = drives;
    o.env["CALVO_VIDEO"] = "colour";
    o.hostCwd = b.c().string();
    return RunHeadless(o);
}

// C:\SRC with the files `names` (contents: the name in lower case), a drive E: with `options`.
std::string TwoDrives(BrowserDrive& b, const std::vector<std::string>& names,
                      const std::string& options) {
    for (const std::string& n : names) {
        std::string lower = n;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        SourceFile(b, "SRC/" + n, lower + std::string(100 - lower.size(), '.'));
    }
    b.state("C:\\SRC\\");
    b.tmp().mkdir("e");
    return "C=" + b.c().string() + ";E=" + (b.root() / "e").string() + options;
}

TEST(CopyMove, AFullDestinationDriveLeavesNoPartialFile) {
    BrowserDrive b;
    const std::string drives = TwoDrives(b, {"A.TXT", "B.TXT", "C.TXT"}, ":full=150");
    RunResult r = RunWithDrives(
        b,
        "<Space><Alt-C>C<Alt-D>e<idle><Alt-C><idle>N<snap err1><Enter><snap cont>Y<snap err2>"
        "<Enter><snap complete><Enter><snap after><Esc><Esc>",
        drives);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
    EXPECT_EQ(r.snap("err1").text(23, 11, 23), "Insufficient Disk Space");
    ExpectPanel(r.snap("cont"), 22, "Copy To  ", "E:\\B.TXT");
    EXPECT_EQ(r.snap("err2").text(23, 11, 23), "Insufficient Disk Space");
    EXPECT_EQ(r.snap("complete").text(23, 11, 17), "Copy Complete ...");
    // The free space shown is the destination drive's: 50 bytes were left after A.TXT.
    EXPECT_EQ(r.snap("cont").text(36, 2, 13), "50 Bytes Free");
    EXPECT_EQ(PaneFile(r.snap("after"), 1), "A.TXT");
    EXPECT_EQ(Names(b.root() / "e"), std::vector<std::string>{"A.TXT"});
    ExpectCopyOf(b.c() / "SRC" / "A.TXT", b.root() / "e" / "A.TXT");
    EXPECT_EQ(Names(b.c() / "SRC"), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT"}));
}

TEST(CopyMove, AMoveToAnotherDriveFailsForEveryFileAndCopiesNothing) {
    BrowserDrive b;
    const std::string drives = TwoDrives(b, {"A.TXT", "B.TXT"}, "");
    RunResult r = RunWithDrives(
        b,
        "<Space><Alt-C>M<Alt-D>e<idle><Alt-C><idle>N<snap err1><Enter><snap cont>Y<snap err2>"
        "<Enter><snap complete><Enter><Esc><Esc>",
        drives);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
    EXPECT_EQ(r.snap("err1").text(23, 11, 25), "Cannot Move Across Drives");
    const Snapshot& c = r.snap("cont");
    EXPECT_EQ(c.text(23, 11, 16), "Moving files ...");
    EXPECT_EQ(c.text(23, 12, 10), "Continue? ");
    ExpectPanel(c, 20, "Move From", "C:\\SRC\\A.TXT");
    ExpectPanel(c, 22, "Move To  ", "E:\\A.TXT");
    EXPECT_EQ(r.snap("err2").text(23, 11, 25), "Cannot Move Across Drives");
    EXPECT_EQ(r.snap("complete").text(23, 11, 17), "Move Complete ...");
    EXPECT_TRUE(Names(b.root() / "e").empty());
    EXPECT_EQ(Names(b.c() / "SRC"), (std::vector<std::string>{"A.TXT", "B.TXT"}));
    EXPECT_EQ(ReadFile(b.c() / "SRC" / "A.TXT").substr(0, 5), "a.txt");
}

// The program directory on drive D:, the browsed drive C: write-protected.
TEST(CopyMove, AWriteProtectedDiskFailsEveryFileAndKeepsTheSources) {
    for (const char* mode : {"C", "M"}) {
        SCOPED_TRACE(mode);
        BrowserDrive b("d");
        b.dir("DST");
        SourceFile(b, "SRC/A.TXT", "a");
        SourceFile(b, "SRC/B.TXT", "b");
        b.state("C:\\SRC\\");
        RunResult r = RunWithDrives(
            b,
            std::string("<Space><Alt-C>") + mode +
                "<Up><Alt-C><idle>N<snap err1><Enter><snap cont>Y<snap err2><Enter>"
                "<snap complete><Enter><Esc><Esc>",
            "C=" + b.c().string() + ":ro;D=" + (b.root() / "d").string());
        ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
        EXPECT_EQ(r.snap("err1").text(23, 11, 23), "Disk is Write Protected");
        EXPECT_EQ(r.snap("cont").text(23, 12, 10), "Continue? ");
        EXPECT_EQ(r.snap("err2").text(23, 11, 23), "Disk is Write Protected");
        EXPECT_TRUE(Names(b.c() / "DST").empty());
        EXPECT_EQ(Names(b.c() / "SRC"), (std::vector<std::string>{"A.TXT", "B.TXT"}));
        EXPECT_FALSE(b.hasHomeFile("TagFile.LST"));
    }
}

TEST(CopyMove, APanelShowsTheLast76CharactersOfALongName) {
    BrowserDrive b;
    std::string dir, dos;
    for (char c = 'A'; c <= 'G'; ++c) {
        dir += std::string(8, c) + "/";
        dos += "\\" + std::string(8, c);
    }
    SourceFile(b, dir + "ABCDEFGH.TXT", "x");
    b.state("C:" + dos + "\\");
    // Onto itself: the one file fails, and the completion box follows.
    RunResult r = b.run("<Space><Alt-C>C<snap pending><Alt-C><idle>N<idle><Enter>"
                        "<snap complete><Enter><Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
    ExpectPanel(r.snap("pending"), 22, "Copy From", "C:" + dos);
    const std::string file = dos + "\\ABCDEFGH.TXT";  // 76 characters, without the drive
    ASSERT_EQ(file.size(), 76u);
    const Snapshot& c = r.snap("complete");
    EXPECT_EQ(c.text(23, 11, 17), "Copy Complete ...");
    EXPECT_EQ(c.text(3, 21, 76), file);
    EXPECT_EQ(c.text(3, 23, 76), file);
    EXPECT_EQ(c.code(79, 21), ' ');
    EXPECT_EQ(c.code(80, 21), 186);
}

TEST(CopyMove, AListFileThatCannotBeWrittenStartsNothing) {
    BrowserDrive b("d");
    SourceAndDestination(b);
    RunResult r = RunWithDrives(b, "<Space><Alt-C><snap err><Enter><snap after><Esc><snap exitwin>",
                                "C=" + b.c().string() + ";D=" + (b.root() / "d").string() + ":ro");
    EXPECT_EQ(r.snap("err").text(23, 11, 23), "Disk is Write Protected");
    ExpectNoPanel(r.snap("after"));
    // Nothing is pending: Esc opens the exit window.
    EXPECT_EQ(r.snap("exitwin").text(30, 8, 11), "Exit Window");
    EXPECT_FALSE(b.hasHomeFile("TagFile.LST"));
}

// The user's drawings keep their names through the browser's copy and move, on one drive and
// onto another; the pane after the copy lists them under the names it was given.
TEST(CopyMove, CopiesAndMovesKeepTheUsersHostNames) {
    struct Case {
        const char* what;
        const char* mode;
        const char* toDestination;  // the keys that highlight the destination
        bool toE;
    };
    const Case cases[] = {
        {"copy", "C", "<Up>", false},
        {"copy to another drive", "C", "<Alt-D>e<idle>", true},
        {"move", "M", "<Up>", false},
    };
    const std::vector<std::string> drawings = {"A-101.dwg", "GROUND-FLOOR_v12.DWG", "Site Plan Rev 3.dwg"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrowserDrive b;
        b.dir("DST");
        for (const std::string& n : drawings) SourceFile(b, "SRC/" + n, n);
        const std::string drives = TwoDrives(b, {}, "");
        RunResult r = RunWithDrives(b,
                                    std::string("<Space><Alt-C>") + c.mode + c.toDestination +
                                        "<Alt-C><idle>N<snap complete><Enter><snap after><Esc><Esc>",
                                    drives);
        ASSERT_EQ(r.exitCode, 0) << r.stderrText << ScreenText(r, "end");
        EXPECT_EQ(r.snap("complete").text(23, 11, 17), std::string(c.mode[0] == 'C' ? "Copy" : "Move") + " Complete ...");
        const fs::path destination = c.toE ? b.root() / "e" : b.c() / "DST";
        EXPECT_EQ(Names(destination), drawings);
        for (const std::string& n : drawings)
            if (c.mode[0] == 'C') ExpectCopyOf(b.c() / "SRC" / n, destination / n);
        EXPECT_EQ(Names(b.c() / "SRC"), c.mode[0] == 'C' ? drawings : std::vector<std::string>{});
        const Snapshot& a = r.snap("after");
        EXPECT_EQ(PaneFile(a, 1), "A-101.DWG");
        EXPECT_EQ(PaneFile(a, 2), "GROUND~1.DWG");
        EXPECT_EQ(PaneFile(a, 3), "SITEPL~1.DWG");
    }
}

}  // namespace
