// The browser's child programs, run headless: the viewer on the highlighted file (Alt-V), the
// DOS shell (Alt-O), and where the browser's image goes while they run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ChildRun.h"

using namespace calvotest;

namespace {

// C:\ACAD\DWG\NOTES.TXT; the browser starts on C:\ACAD\ with DWG highlighted, so Enter puts
// the bar on NOTES.TXT.
void NotesDrive(ChildDrive& b) {
    b.tmp().write("c/ACAD/DWG/NOTES.TXT", "First line of the notes\r\nSecond line\r\n");
    b.state("C:\\ACAD\\DWG\\");
}

fs::perms Perms(const fs::path& p) { return fs::status(p).permissions(); }

// The probe's report of the swap file: "none", or whether it is hidden and system (the
// archive bit comes and goes with the writes).
std::string SwapAttributes(const std::string& reported) {
    if (reported == "none") return reported;
    const unsigned long attr = std::stoul(reported, nullptr, 16);
    return (attr & 0x06) == 0x06 ? "hidden system" : "attributes " + reported;
}

// Alt-O answered Y, then whatever the probe needs.
constexpr const char* ShellKeys = "<Alt-O><idle>Y<idle>";
// From the start to the end of the program: Esc to the exit window, Esc to leave.
constexpr const char* Leave = "<idle><Esc><idle><Esc>";

TEST(ViewFile, TheViewerTakesOverAndTheScreenComesBackCellForCell) {
    ChildDrive b;
    NotesDrive(b);
    RunResult r = b.runWith("<Enter><snap before><Alt-V><snap viewer><Esc><snap after><Esc>" +
                                std::string(Leave),
                            ChildSettings{});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& v = r.snap("viewer");
    EXPECT_EQ(Trimmed(v.row(1)), "Skimmo: C:\\ACAD\\DWG\\NOTES.TXT");
    EXPECT_EQ(Trimmed(v.row(2)), "First line of the notes");
    EXPECT_EQ(Trimmed(v.row(3)), "Second line");
    ExpectSameScreen(r.snap("before"), r.snap("after"));
    EXPECT_EQ(PaneFile(r.snap("after"), 1), "NOTES.TXT");
    EXPECT_TRUE(PaneHighlighted(r.snap("after"), 1));
}

// Nothing is written to the file viewed: its permissions and change time stay, so a browser
// killed while the viewer runs cannot leave it changed either.
TEST(ViewFile, AReadOnlyFileIsViewedAndNeverTouched) {
    ChildDrive b;
    NotesDrive(b);
    const fs::path notes = b.c() / "ACAD/DWG/NOTES.TXT";
    fs::permissions(notes, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const fs::perms before = Perms(notes);
    struct stat was{};
    ASSERT_EQ(stat(notes.c_str(), &was), 0);
    RunResult r = b.runWith("<Enter><Alt-V><snap viewer><Esc><Esc>" + std::string(Leave), ChildSettings{});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(Trimmed(r.snap("viewer").row(2)), "First line of the notes");
    EXPECT_EQ(Perms(notes), before);
    struct stat is{};
    ASSERT_EQ(stat(notes.c_str(), &is), 0);
    EXPECT_EQ(is.st_ctim.tv_sec, was.st_ctim.tv_sec);
    EXPECT_EQ(is.st_ctim.tv_nsec, was.st_ctim.tv_nsec);
}

// What the host keeps of a file besides its last reading: its status (the access time
// aside) and every extended attribute.
std::string HostLook(const fs::path& file) {
    struct stat st{};
    if (stat(file.c_str(), &st) != 0) return "missing";
    std::string look = std::to_string(st.st_ino) + " mode " + std::to_string(st.st_mode) + " size " +
                       std::to_string(st.st_size) + " links " + std::to_string(st.st_nlink) + " mtime " +
                       std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " ctime " +
                       std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
    char names[1024];
    ssize_t n = listxattr(file.c_str(), names, sizeof names);
    for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(std::strlen(names + i)) + 1) {
        char value[256];
        ssize_t v = getxattr(file.c_str(), names + i, value, sizeof value);
        look += std::string(" ") + (names + i) + "=" + std::string(value, static_cast<std::size_t>(std::max<ssize_t>(v, 0)));
    }
    return look;
}

// Viewing a file, finding it, listing it and copying it only read it: the host file stays as
// it was, with no attribute stored on it.
TEST(ViewFile, ReadingAFileInAnyWayLeavesTheHostFileAsItWas) {
    struct Case {
        const char* what;
        const char* keys;
        const char* shows;  // on the screen at "shown"
    } const cases[] = {
        {"view", "<Enter><Alt-V><snap shown><Esc><Esc>", "First line of the notes"},
        {"search", "<Alt-F>NOTES.TXT<Enter><snap shown><Esc>Y", "NOTES    TXT"},
        {"list", "<Enter><snap shown><Esc>", "NOTES    TXT"},
        {"copy", "<Space><Alt-C>C<Up><Alt-C><idle>N<snap shown><Enter>", "Copy Complete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChildDrive b;
        b.dir("DST");
        b.tmp().write("c/SRC/NOTES.TXT", "First line of the notes\r\n");
        b.state("C:\\SRC\\");
        const fs::path notes = b.c() / "SRC/NOTES.TXT";
        const std::string before = HostLook(notes);
        ASSERT_EQ(before.find("user."), std::string::npos) << before;
        RunResult r = b.runWith(std::string(c.keys) + Leave, ChildSettings{});
        ASSERT_TRUE(r.has("shown")) << r.stderrText;
        EXPECT_NE(ScreenText(r, "shown").find(c.shows), std::string::npos) << ScreenText(r, "shown");
        EXPECT_EQ(HostLook(notes), before);
    }
}

TEST(ViewFile, AMissingViewerIsReportedAndTheFileKeepsItsAttributes) {
    ChildDrive b;
    NotesDrive(b);
    fs::remove(b.homePath("SKIMMO.EXE"));
    const fs::path notes = b.c() / "ACAD/DWG/NOTES.TXT";
    fs::permissions(notes, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const fs::perms before = Perms(notes);
    RunResult r = b.runWith("<Enter><snap pane><Alt-V><snap box><Enter><snap back><Esc>" + std::string(Leave),
                            ChildSettings{});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& box = r.snap("box");
    EXPECT_EQ(box.text(23, 11, 20), "Unable to View File:");
    EXPECT_EQ(box.text(23, 12, 22), "\"Skimmo.EXE\" Not Found");
    ExpectSameScreen(r.snap("pane"), r.snap("back"));
    EXPECT_EQ(Perms(notes), before);
}

// Where the viewer's memory comes from: more than 45000 bytes free runs it beside the browser;
// otherwise the browser swaps itself out first, which needs EMS or room for the swap file.
TEST(ViewFile, SwapsOnlyWhenMemoryIsShortAndReportsWhenItCannot) {
    struct Case {
        long convFree;
        int emsKb;
        bool fullDrive;       // the home drive has no room for the swap file
        bool viewerShown;
        bool errorBox;        // "Error Executing File"
    } cases[] = {
        {400000, 0, true, true, false},   // plenty: beside the browser, no swapping needed
        {40000, 1024, false, true, false},  // short: swapped to EMS
        {40000, 0, false, true, false},   // short: swapped to the swap file
        {40000, 0, true, false, true},    // short and nowhere to swap
        {45000, 0, true, false, true},    // exactly 45000 free is too little
        {45001, 0, true, true, false},    // more than 45000: run directly beside the browser
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("free " + std::to_string(c.convFree) + " ems " + std::to_string(c.emsKb) +
                     (c.fullDrive ? " full" : ""));
        ChildDrive b("d", c.fullDrive ? ":full=1000" : "");
        NotesDrive(b);
        ChildSettings s;
        s.convFree = c.convFree;
        s.emsKb = c.emsKb;
        RunResult r = b.runWith("<Enter><Alt-V><snap shown><Enter><snap after><Esc>" + std::string(Leave), s);
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        const Snapshot& shown = r.snap("shown");
        EXPECT_EQ(shown.row(1).rfind("Skimmo: ", 0) == 0, c.viewerShown) << ScreenText(r, "shown");
        EXPECT_EQ(shown.text(23, 11, 20) == "Error Executing File", c.errorBox) << ScreenText(r, "shown");
        EXPECT_FALSE(b.swapFileLeft());
    }
}

TEST(SwapBranches, WhereTheImageGoesWhileTheShellRuns) {
    struct Case {
        const char* what;
        int emsKb;
        bool emsFrame;
        bool fullDrive;
        const char* swapDuringRun;  // Swap.$$$ as the child finds it
    } cases[] = {
        {"EMS large enough", 1024, true, false, "none"},
        {"no EMS", 0, true, false, "hidden system"},
        {"EMS too small", 16, true, false, "hidden system"},
        {"EMS without a page frame", 1024, false, false, "hidden system"},
        {"neither EMS nor room on the disk", 0, true, true, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChildDrive b("d", c.fullDrive ? ":full=1000" : "");
        NotesDrive(b);
        ChildSettings s;
        s.emsKb = c.emsKb;
        s.emsFrame = c.emsFrame;
        // Two shells: the swap is given back and reserved again after the first.
        RunResult r = b.runWith(std::string(ShellKeys) + ShellKeys + Leave, s);
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        auto reports = b.reports();
        ASSERT_EQ(reports.size(), 2u) << ScreenText(r, "exit");
        for (auto& report : reports) EXPECT_EQ(SwapAttributes(report["swap"]), c.swapDuringRun);
        EXPECT_FALSE(b.swapFileLeft());
    }
}

TEST(SwapBranches, ASwapFileThatCannotBeReadBackEndsTheProgramAndStays) {
    // Reads of the home drive fail: the image goes out to the file but cannot come back.
    ChildDrive b("d", ":readfail");
    NotesDrive(b);
    // The configuration cannot be read either: its box waits for a key first.
    RunResult r = b.runWith(std::string("<Enter>") + ShellKeys + Leave, ChildSettings{});
    EXPECT_EQ(r.exitCode, 254) << r.stderrText;
    ASSERT_EQ(b.reports().size(), 1u);
    EXPECT_EQ(SwapAttributes(b.reports()[0]["swap"]), "hidden system");
    EXPECT_TRUE(b.swapFileLeft());
}

TEST(ShellToDos, TheShellsScreenAndTheBrowserRebuiltAfterwards) {
    ChildDrive b;
    NotesDrive(b);
    ChildSettings s;
    s.emsKb = 1024;
    s.env["PROBE_WAIT"] = "1";
    s.env["PROBE_MKDIR"] = "FROMDOS";
    RunResult r = b.runWith("<Alt-O><snap ask>Y<snap shell>x<snap back>" + std::string(Leave), s);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;

    const Snapshot& ask = r.snap("ask");
    EXPECT_EQ(ask.text(23, 11, 15), "Shelling to DOS");
    EXPECT_EQ(ask.text(23, 12, 9), "Continue?");

    const Snapshot& sh = r.snap("shell");
    EXPECT_EQ(sh.text(1, 25, 34), "Type \"EXIT\" to Return to Calvorine");
    EXPECT_EQ(sh.attr(1, 25), ReverseAttr);
    EXPECT_EQ(sh.attr(34, 25), ReverseAttr);
    EXPECT_EQ(sh.attr(35, 25), 0x07);
    EXPECT_EQ(Trimmed(sh.text(35, 25, 46)), "");
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(Trimmed(sh.row(row)), "") << "row " << row;
    EXPECT_EQ(sh.attr(1, 1), 0x07);
    EXPECT_TRUE(sh.cursorShown);
    EXPECT_EQ(sh.cursorColumn, 1);
    EXPECT_EQ(sh.cursorRow, 1);

    // The shell started in the highlighted directory, with Ctrl-C handled as the system does.
    auto reports = b.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["dir"], "C:\\ACAD\\DWG");
    EXPECT_EQ(reports[0]["args"], "");
    EXPECT_EQ(reports[0]["sigint"], "default");

    // Back in the browser: the main screen drawn again and the tree read afresh (the shell made
    // a directory below DWG, so DWG now has a subdirectory to show).
    const Snapshot& back = r.snap("back");
    EXPECT_FALSE(back.cursorShown);
    EXPECT_EQ(back.text(3, 3, 11), "Directories");
    EXPECT_EQ(back.text(59, 5, 14), "Matching Files");
    EXPECT_EQ(Trimmed(back.text(1, 1, 79)), "C:\\ACAD\\DWG");
    EXPECT_EQ(r.finalDir('C'), "C:\\");  // the directory current before the shell is current again
    EXPECT_TRUE(fs::is_directory(b.c() / "ACAD/DWG/FROMDOS"));
}

TEST(ShellToDos, APendingCopyKeepsItsSourcePanelAfterTheShell) {
    ChildDrive b;
    NotesDrive(b);
    RunResult r = b.runWith("<Enter><idle> <idle><Alt-C><idle>C<idle><Alt-O><idle>Y<snap back>", ChildSettings{});
    EXPECT_EQ(r.exitCode, 86) << r.stderrText;  // the keys run out with the copy pending
    ASSERT_EQ(b.reports().size(), 1u);
    const Snapshot& back = r.snap("back");
    EXPECT_EQ(back.text(3, 22, 9), "Copy From") << ScreenText(r, "back");
    EXPECT_EQ(Trimmed(back.text(3, 23, 76)), "C:\\ACAD\\DWG");
    EXPECT_EQ(back.text(45, 25, 6), "Cancel");
}

// The command interpreter itself: its prompt in the browsed directory under the browser's
// line, and EXIT back to the browser.
TEST(ShellToDos, TheCommandInterpreterRunsInTheBrowsedDirectoryUntilExit) {
    ChildDrive b;
    NotesDrive(b);
    fs::copy_file(COMMAND_COM, b.c() / "DOS" / "COMMAND.COM");
    ChildSettings s;
    s.comspec = "C:\\DOS\\COMMAND.COM";
    RunResult r = b.runWith(std::string(ShellKeys) + "<snap prompt>EXIT<Enter><snap back>" + Leave, s);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& p = r.snap("prompt");
    EXPECT_EQ(Trimmed(p.row(3)), "C:\\ACAD\\DWG>") << ScreenText(r, "prompt");
    EXPECT_EQ(p.text(1, 25, 34), "Type \"EXIT\" to Return to Calvorine");
    const Snapshot& back = r.snap("back");
    EXPECT_EQ(back.text(3, 3, 11), "Directories") << ScreenText(r, "back");
    EXPECT_FALSE(back.cursorShown);
}

TEST(ShellToDos, NoAnswersNoShell) {
    for (const char* answer : {"N", "<Esc>"}) {
        SCOPED_TRACE(answer);
        ChildDrive b;
        NotesDrive(b);
        RunResult r = b.runWith("<F10><snap before><Alt-O><idle>" + std::string(answer) + "<snap after>" + Leave,
                                ChildSettings{});
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        EXPECT_TRUE(b.reports().empty());
        ExpectSameScreen(r.snap("before"), r.snap("after"));
    }
}

TEST(ShellToDos, UnderAutoCadOnlyWhenTheConfigurationAllowsIt) {
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "allowed" : "not allowed");
        ChildDrive b;
        NotesDrive(b);
        b.allowShellUnderAcad(allowed);
        RunResult r = b.runWith("<Alt-O><snap box>" + std::string(allowed ? "Y" : "<Enter>") + Leave,
                                ChildSettings{}, true);
        EXPECT_EQ(r.exitCode, 1) << r.stderrText;
        EXPECT_EQ(b.reports().size(), allowed ? 1u : 0u);
        const Snapshot& box = r.snap("box");
        if (allowed)
            EXPECT_EQ(box.text(23, 11, 15), "Shelling to DOS");
        else
            EXPECT_EQ(box.text(23, 11, 22), "No Shell under AutoCAD");
    }
}

// The program path handed to DOS holds at most 63 characters when the browser swaps itself
// out; run beside the browser the shell's name is used whole.
TEST(ShellToDos, ASwappedRunCutsTheProgramPathAt63Characters) {
    const std::string dir = "C:\\A2345678\\B2345678\\C2345678\\D2345678\\E2345678\\F234567";
    const std::string comspec = dir + "\\PROBEX.EXE";
    ASSERT_EQ(comspec.size(), 66u);
    for (bool swapped : {true, false}) {
        SCOPED_TRACE(swapped ? "swapped" : "beside the browser");
        ChildDrive b("d", swapped ? "" : ":full=1000");
        NotesDrive(b);
        fs::path host = b.c() / "A2345678/B2345678/C2345678/D2345678/E2345678/F234567";
        fs::create_directories(host);
        fs::copy_file(SHELL_PROBE, host / "PROBEX.EXE");
        fs::copy_file(SHELL_PROBE, host / "PROBEX");
        ChildSettings s;
        s.comspec = comspec;
        RunResult r = b.runWith(std::string(ShellKeys) + Leave, s);
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        auto reports = b.reports();
        ASSERT_EQ(reports.size(), 1u) << ScreenText(r, "end");
        EXPECT_EQ(reports[0]["name"], swapped ? "PROBEX" : "PROBEX.EXE");
    }
}

TEST(ShellToDos, AShellThatCannotBeStartedSwappedIsReported) {
    ChildDrive b;
    NotesDrive(b);
    ChildSettings s;
    s.emsKb = 1024;
    s.comspec = "C:\\DOS\\NOSUCH.EXE";
    RunResult r = b.runWith(std::string(ShellKeys) + "<snap box><Enter>" + Leave, s);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.snap("box").text(23, 11, 14), "File Not Found");
}

}  // namespace
