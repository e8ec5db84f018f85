// A PC of one's own, as a new user meets it: tools/pc makes and boots a machine in a folder,
// CVINSTAL installs the suite from the distribution disk A:, and after a new start CALVO runs
// the browser on a mapped drawing folder. Also: the programs started straight from the
// distribution disk, and the drive settings that stop a program before it takes the screen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "TestSupport.h"

using namespace calvotest;

namespace {

const fs::path Launcher = fs::path(CALVO_SOURCE_DIR) / "tools/pc";

bool Shows(const Snapshot& s, const std::string& text) {
    for (int r = 1; r <= 25; ++r)
        if (s.row(r).find(text) != std::string::npos) return true;
    return false;
}

std::string Screen(const Snapshot& s) {
    std::string out;
    for (int r = 1; r <= 25; ++r) out += s.row(r) + "\n";
    return out;
}

// Keys separated by pauses: each one answers a question that waits for it.
std::string Answers(const std::vector<std::string>& keys) {
    std::string out;
    for (const std::string& k : keys) out += k + "<idle>";
    return out;
}

RunResult Boot(const fs::path& machine, const std::string& keys) {
    RunOptions o;
    o.hostProgram = Launcher.string();
    o.args = {DistDir().string(), STANDINS_DIR, machine.string()};
    o.keys = keys;
    o.env["CALVO_VIDEO"] = "colour";
    o.unsetEnv = {"COMSPEC"};
    return RunHeadless(o);
}

TEST(OwnPc, FirstInstallationThenTheBrowserOnADrawingFolder) {
    TempDir home;
    fs::path machine = home.path() / "pc";
    RunResult first = Boot(machine, "<snap boot>" + Answers({"A:\\CVINSTAL<Enter>", "Y", "A", "<Enter>", "<Enter>",
                                                             "<Enter>", "Y", "Y", "Y", "<Enter>", "Y", "Y", "Y"}) +
                                        "<snap installed>EXIT<Enter>");
    ASSERT_EQ(first.exitCode, 0) << first.stderrText;
    // The fresh machine: its settings, DOS and the drawing editor on C:, AUTOEXEC.BAT run.
    EXPECT_TRUE(fs::exists(machine / "settings"));
    EXPECT_TRUE(fs::exists(machine / "C/DOS/COMMAND.COM"));
    EXPECT_TRUE(fs::exists(machine / "C/ACAD/ACAD.EXE"));
    const Snapshot& boot = first.snap("boot");
    EXPECT_TRUE(Shows(boot, "To install Calvorine, type A:\\CVINSTAL")) << Screen(boot);
    EXPECT_EQ(boot.row(boot.cursorRow).substr(0, 4), "C:\\>") << Screen(boot);
    EXPECT_TRUE(Shows(first.snap("installed"), "The Calvorine installation is now complete.")) << Screen(first.snap("installed"));
    EXPECT_TRUE(fs::exists(machine / "C/CALVO/CALVORIN.EXE"));
    EXPECT_NE(ReadFile(machine / "C/AUTOEXEC.BAT").find("PATH=C:\\DOS;C:\\ACAD;C:\\CALVO\r\n"), std::string::npos);

    // One more line of the settings maps the user's drawings as D:.
    fs::path drawings = home.mkdir("drawings");
    home.write("drawings/house.dwg", "AC1009\r\n");
    home.write("drawings/notes.txt", "Drawing register\r\n");
    WriteFile(machine / "settings", ReadFile(machine / "settings") + "D = " + drawings.string() + "\n");

    // The new start runs the new AUTOEXEC.BAT: CALVO is found along PATH. HOUSE.DWG chosen,
    // CV.BAT starts the drawing editor on it and then the browser again, on the same place.
    RunResult second = Boot(machine, "CALVO<Enter><idle><Alt-D><idle>D<idle><snap browser>"
                                     "<Alt-O><idle>Y<snap shell>EXIT<Enter><idle><Enter><Down><Alt-V><snap view><Esc>"
                                     "<idle><F1><snap help><Esc><idle><Up><Enter><Esc><idle><Enter><snap acad>"
                                     "QUIT<Enter>Y<Enter><idle><snap again><Esc><idle><Esc><idle><snap prompt>EXIT<Enter>");
    ASSERT_EQ(second.exitCode, 0) << second.stderrText;
    const Snapshot& browser = second.snap("browser");
    EXPECT_EQ(browser.row(1).substr(0, 3), "D:\\") << Screen(browser);
    EXPECT_TRUE(Shows(browser, "HOUSE    DWG")) << Screen(browser);
    EXPECT_FALSE(Shows(browser, "Unable to Read Config File")) << Screen(browser);
    EXPECT_TRUE(Shows(second.snap("shell"), "Type \"EXIT\" to Return to Calvorine")) << Screen(second.snap("shell"));
    EXPECT_TRUE(Shows(second.snap("shell"), "D:\\>")) << Screen(second.snap("shell"));
    EXPECT_EQ(second.snap("view").row(1).substr(0, 20), "Skimmo: D:\\NOTES.TXT") << Screen(second.snap("view"));
    EXPECT_TRUE(Shows(second.snap("help"), "Help Window")) << Screen(second.snap("help"));
    EXPECT_TRUE(Shows(second.snap("acad"), "Drawing D:\\HOUSE opened")) << Screen(second.snap("acad"));
    EXPECT_EQ(second.snap("again").row(1).substr(0, 3), "D:\\") << Screen(second.snap("again"));
    EXPECT_TRUE(Shows(second.snap("prompt"), "C:\\>")) << Screen(second.snap("prompt"));
    EXPECT_TRUE(fs::exists(machine / "C/CALVO/CVDFAULT.CFG"));
    // The browser's state stays in its home directory, not among the drawings.
    EXPECT_FALSE(fs::exists(drawings / "CVDFAULT.CFG"));
    EXPECT_FALSE(fs::exists(drawings / "CV.BAT"));
}

// Started straight from the distribution disk with only the user's folder mapped, each
// program finds its support files on the drive of its own directory, and the browser writes
// nothing into the user's folder (its home, the disk, is write-protected).
TEST(DistributionDisk, ProgramsStartedFromItFindTheirSupportFiles) {
    TempDir cad;
    cad.write("HOUSE.DWG", "AC1009\r\n");
    cad.write("NOTES.TXT", "Drawing register\r\n");
    auto run = [&](const std::string& program, const std::string& keys, std::vector<std::string> args = {}) {
        RunOptions o;
        o.program = program;
        o.args = std::move(args);
        o.drives['C'] = cad.path().string();
        o.hostCwd = cad.path().string();
        o.keys = keys;
        return RunHeadless(o);
    };
    RunResult config = run("CVCONFIG.EXE", "<snap start><Esc><idle>N");
    ASSERT_TRUE(config.has("start")) << config.stderrText;
    EXPECT_FALSE(Shows(config.snap("start"), "Can't Read Support File")) << Screen(config.snap("start"));
    EXPECT_TRUE(Shows(config.snap("start"), "C:\\ACAD")) << Screen(config.snap("start"));

    RunResult viewer = run("SKIMMO.EXE", "<snap page><Esc>", {"NOTES.TXT"});
    EXPECT_EQ(viewer.exitCode, 0) << viewer.stderrText;
    EXPECT_EQ(viewer.snap("page").row(1).substr(0, 17), "Skimmo: NOTES.TXT") << Screen(viewer.snap("page"));

    // The viewer that the browser starts from its home keeps the drive of that home.
    RunResult browser = run("CALVORIN.EXE", "<snap start><F1><snap help><Esc><idle><Enter><Down><Alt-V><snap view>"
                                            "<Esc><idle><Up><Enter><Esc><idle><Enter><snap handoff><Esc><idle><Esc><idle><Esc>");
    ASSERT_TRUE(browser.has("start")) << browser.stderrText;
    EXPECT_FALSE(Shows(browser.snap("start"), "Unable to Read Config File")) << Screen(browser.snap("start"));
    EXPECT_TRUE(Shows(browser.snap("help"), "Help Window")) << Screen(browser.snap("help"));
    EXPECT_EQ(browser.snap("view").row(1).substr(0, 20), "Skimmo: C:\\NOTES.TXT") << Screen(browser.snap("view"));
    EXPECT_TRUE(Shows(browser.snap("handoff"), "Error Writing to File")) << Screen(browser.snap("handoff"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(cad.path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"HOUSE.DWG", "NOTES.TXT"}));
}

// A malformed drive setting stops the program before it takes the screen: one line naming
// the entry and what is wrong, exit status 88, nothing drawn.
TEST(DriveSettings, AMalformedSettingStopsTheProgramBeforeTheScreen) {
    TempDir tmp;
    fs::path dir = tmp.mkdir("cad");
    struct Case {
        std::string drives, settingsFile, message, editor = {};
    } cases[] = {
        {"C:" + dir.string(), "", "CALVO_DRIVES entry \"C:" + dir.string() + "\": the drive letter is followed by \"=\""},
        {"C=" + dir.string() + ";c=/tmp", "", "CALVO_DRIVES entry \"c=/tmp\": drive C: is mapped twice"},
        {"C=" + dir.string() + ":rw", "", "unknown option \":rw\""},
        {"", "# my PC\nC = cad\nD = /x :full=lots\n", "settings line 3 \"D = /x :full=lots\": full= needs a number"},
        {"", "C = cad\nacad = ACAD\n", "settings line 2 \"acad = ACAD\": acad names a DOS directory"},
        {"C=" + dir.string(), "", "CALVO_EDITOR \"cad \"x\": a double quote is not closed", "cad \"x"},
    };
    for (const Case& c : cases) {
        RunOptions o;
        o.program = "CALVORIN.EXE";
        o.drivesSetting = c.drives;
        if (!c.settingsFile.empty()) {
            tmp.write("settings", c.settingsFile);
            o.env["CALVO_SETTINGS"] = (tmp.path() / "settings").string();
        }
        if (!c.editor.empty()) o.env["CALVO_EDITOR"] = c.editor;
        o.keys = "<Esc><Esc>";
        RunResult r = RunHeadless(o);
        EXPECT_EQ(r.exitCode, 88) << c.message;
        EXPECT_NE(r.stderrText.find(c.message), std::string::npos) << r.stderrText;
        EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
        EXPECT_TRUE(r.stdoutText.empty()) << r.stdoutText;
        EXPECT_TRUE(r.snapshots.empty()) << "the screen was taken: " << c.message;
    }
    // The settings file's directories are taken from its own folder; with CALVO_DRIVES set it
    // is not read at all.
    tmp.write("settings", "C = cad\n");
    tmp.write("cad/README.TXT", "x");
    RunOptions o;
    o.program = "SKIMMO.EXE";
    o.args = {"C:\\README.TXT"};
    o.env["CALVO_SETTINGS"] = (tmp.path() / "settings").string();
    o.keys = "<snap page><Esc>";
    RunResult fromFile = RunHeadless(o);
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.stderrText;
    tmp.write("settings", "C:/broken\n");
    o.drivesSetting = "C=" + dir.string();
    RunResult overridden = RunHeadless(o);
    EXPECT_EQ(overridden.exitCode, 0) << overridden.stderrText;
}

// A mapped directory that does not exist is a drive that is not ready; the first program of
// the run shows one warning for it on the PC's screen (and, before it takes the screen over,
// as a line of its output), nothing on standard error.
TEST(DriveSettings, AMissingDirectoryIsADriveNotReadyWithOneWarning) {
    TempDir tmp;
    fs::path dir = tmp.mkdir("cad");
    RunOptions o;
    o.program = "CALVORIN.EXE";
    o.drivesSetting = "C=" + dir.string() + ";D=" + (tmp.path() / "gone").string();
    o.hostCwd = dir.string();
    o.keys = "<Alt-D><idle>D<snap notready><Enter><idle><Esc><idle><Esc><idle><Esc>";
    RunResult r = RunHeadless(o);
    const std::string warning = "CALVO_DRIVES: drive D: is not ready: " + (tmp.path() / "gone").string() + " does not exist";
    EXPECT_EQ(r.stderrText, "");
    EXPECT_EQ(r.stdoutText.substr(0, warning.size() + 1), warning + "\n");
    ASSERT_TRUE(r.has("notready")) << r.stderrText;
    EXPECT_TRUE(Shows(r.snap("notready"), "Drive Not Ready")) << Screen(r.snap("notready"));
}

// The settings file is a regular file of at most 1 MB: a device or a FIFO that nobody writes
// is refused at once with one line, as a malformed setting is (status 88), and the screen is
// never taken.
TEST(DriveSettings, OnlyARegularFileOfSaneSizeIsASettingsFile) {
    TempDir tmp;
    const fs::path fifo = tmp.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    tmp.write("big", "C = cad\n" + std::string(1 << 20, '#') + "\n");
    tmp.mkdir("folder");
    struct Case {
        std::string file, message;
    } cases[] = {
        {"/dev/zero", "cannot read the settings file /dev/zero: it is not a regular file\n"},
        {"/dev/urandom", "cannot read the settings file /dev/urandom: it is not a regular file\n"},
        {fifo.string(), "cannot read the settings file " + fifo.string() + ": it is not a regular file\n"},
        {(tmp.path() / "folder").string(), "cannot read the settings file " + (tmp.path() / "folder").string() + ": it is not a regular file\n"},
        {(tmp.path() / "big").string(), "cannot read the settings file " + (tmp.path() / "big").string() + ": it is larger than 1 MB\n"},
        {(tmp.path() / "none").string(), "cannot read the settings file " + (tmp.path() / "none").string() + ": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        RunOptions o;
        o.program = "CALVORIN.EXE";
        o.env["CALVO_SETTINGS"] = c.file;
        o.keys = "<Esc><Esc>";
        o.timeoutSeconds = 10;
        RunResult r = RunHeadless(o);
        EXPECT_EQ(r.exitCode, 88) << c.file;
        EXPECT_EQ(r.stderrText, c.message);
        EXPECT_TRUE(r.snapshots.empty()) << "the screen was taken: " << c.file;
    }
}

// Settings that set no drive start the program on its own write-protected drive, and say so
// among the start's warnings; a host directory that the settings reach is outside text there:
// a newline in it is shown escaped and keeps the warning on one line.
TEST(DriveSettings, NoDriveSetAndOutsideNamesInWarningsAreSaidInOneLine) {
    TempDir tmp;
    tmp.write("empty", "");
    tmp.write("comments", "# no drives yet\n\nacad = C:\\ACAD\n");
    const fs::path odd = tmp.mkdir("new\nline\x1b[2J");
    WriteFile(odd / "settings", "D = gone\n");
    const std::string own = "no drive is set; the only drive is Z:, the program's own directory (write-protected)\n";
    // A quoted piece is cut after 160 characters as shown (an escaped byte shows as four), as a
    // long temporary folder makes it.
    auto shown = [](const std::string& escaped) {
        std::string cut;
        for (std::size_t at = 0; at < escaped.size();) {
            const std::size_t unit = escaped.compare(at, 2, "\\x") == 0 ? 4 : 1;
            if (cut.size() + unit > 160) return cut + "...";
            cut += escaped.substr(at, unit);
            at += unit;
        }
        return cut;
    };
    struct Case {
        std::string settingsFile;  // "" for CALVO_DRIVES=''
        std::string message;
    } cases[] = {
        {"", "CALVO_DRIVES: " + own},
        {(tmp.path() / "empty").string(), shown((tmp.path() / "empty").string()) + ": " + own},
        {(tmp.path() / "comments").string(), shown((tmp.path() / "comments").string()) + ": " + own},
        {(odd / "settings").string(), shown((tmp.path() / "new\\x0aline\\x1b[2J/settings").string()) +
                                          ": drive D: is not ready: " +
                                          shown((tmp.path() / "new\\x0aline\\x1b[2J/gone").string()) + " does not exist\n"},
    };
    for (const Case& c : cases) {
        RunOptions o;
        o.program = "SKIMMO.EXE";
        if (c.settingsFile.empty())
            o.env["CALVO_DRIVES"] = "";
        else
            o.env["CALVO_SETTINGS"] = c.settingsFile;
        o.keys = "<Esc><Esc>";
        RunResult r = RunHeadless(o);
        EXPECT_EQ(r.stdoutText.substr(0, r.stdoutText.find('\n') + 1), c.message);
    }
}

// The PC shows the warnings of its settings at boot, before the first prompt, where the user
// sees them: a drawing folder misspelt, a file where a folder should be, and the settings
// set aside by CALVO_DRIVES.
TEST(OwnPc, SettingsWarningsAreShownAtBootBeforeThePrompt) {
    TempDir home;
    fs::path machine = home.path() / "pc";
    ASSERT_EQ(Boot(machine, "EXIT<Enter>").exitCode, 0);
    home.write("notes.txt", "a file");
    WriteFile(machine / "settings", ReadFile(machine / "settings") + "D = " + (home.path() / "Drawings").string() +
                                         "\nE = " + (home.path() / "notes.txt").string() + "\n");
    RunResult r = Boot(machine, "<snap boot>EXIT<Enter>");
    ASSERT_TRUE(r.has("boot")) << r.stderrText;
    const Snapshot& boot = r.snap("boot");
    // Each warning begins a row of its own, above the prompt (a long path goes on below, so
    // a warning may run on into the next rows).
    auto rowOf = [&](const std::string& start) {
        for (int row = 1; row <= 25; ++row) {
            std::string from;
            for (int next = row; next <= 25; ++next) from += boot.row(next);
            if (from.rfind(start, 0) == 0) return row;
        }
        return 99;
    };
    const std::string settings = (machine / "settings").string();
    EXPECT_LT(rowOf(settings + ": drive D: is not ready: "), boot.cursorRow) << Screen(boot);
    EXPECT_LT(rowOf(settings + ": drive E: is not ready: "), boot.cursorRow) << Screen(boot);
    std::string text;
    for (int row = 1; row <= 25; ++row) text += boot.row(row);
    EXPECT_NE(text.find((home.path() / "Drawings").string() + " does not exist"), std::string::npos) << Screen(boot);
    EXPECT_NE(text.find((home.path() / "notes.txt").string() + " is not a directory"), std::string::npos) << Screen(boot);
    EXPECT_EQ(boot.row(boot.cursorRow).substr(0, 4), "C:\\>") << Screen(boot);
    EXPECT_EQ(r.stderrText.find("is not ready"), std::string::npos) << r.stderrText;

    RunOptions o;
    o.hostProgram = Launcher.string();
    o.args = {DistDir().string(), STANDINS_DIR, machine.string()};
    o.keys = "<snap boot>EXIT<Enter>";
    o.drivesSetting = "C=" + (machine / "C").string();
    RunResult overridden = RunHeadless(o);
    ASSERT_TRUE(overridden.has("boot")) << overridden.stderrText;
    EXPECT_TRUE(Shows(overridden.snap("boot"), "CALVO_DRIVES is set: its drives are used instead of those in"))
        << Screen(overridden.snap("boot"));
}

}  // namespace
