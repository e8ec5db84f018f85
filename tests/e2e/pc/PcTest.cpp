// A PC of one's own, as a new user meets it: tools/pc makes and boots a machine in a folder,
// CVINSTAL installs the suite from the distribution disk A:, and after a new start CALVO runs
// the browser on a mapped drawing folder. Also: the programs started straight from the
// distribution disk, and the drive settings that stop a program before it takes the screen.
#include <gtest/gtest.h>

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

// A mapped directory that does not exist is a drive that is not ready, with one warning.
TEST(DriveSettings, AMissingDirectoryIsADriveNotReadyWithOneWarning) {
    TempDir tmp;
    fs::path dir = tmp.mkdir("cad");
    RunOptions o;
    o.program = "CALVORIN.EXE";
    o.drivesSetting = "C=" + dir.string() + ";D=" + (tmp.path() / "gone").string();
    o.hostCwd = dir.string();
    o.keys = "<Alt-D><idle>D<snap notready><Enter><idle><Esc><idle><Esc><idle><Esc>";
    RunResult r = RunHeadless(o);
    EXPECT_EQ(r.stderrText, "CALVO_DRIVES: drive D: is not ready: " + (tmp.path() / "gone").string() +
                                " is not a directory\n");
    ASSERT_TRUE(r.has("notready")) << r.stderrText;
    EXPECT_TRUE(Shows(r.snap("notready"), "Drive Not Ready")) << Screen(r.snap("notready"));
}

}  // namespace
