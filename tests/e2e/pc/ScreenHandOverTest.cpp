// One picture of the terminal across programs: the programs of a PC start each other (the
// command interpreter, the browser, the viewer, HXSETUP, CVConfig, the drawing editor) in
// tmux at 80 x 25, and after every step the pane shows, cell for cell with its attributes,
// what a headless run of the same keys shows, whichever program drew last.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TmuxPane.h"

using namespace calvotest;
using namespace calvotest::tmux;

namespace {

// A drive C: with DOS, the drawing editor and the suite in C:\CALVO, drawings in C:\DWG and
// a text to view. Every file has the same time, so that both runs list the same.
class Machine {
public:
    Machine() {
        fs::path c = this->c();
        fs::create_directories(c / "DOS");
        fs::create_directories(c / "ACAD");
        fs::create_directories(c / "CALVO");
        fs::create_directories(c / "DWG");
        fs::copy_file(fs::path(STANDINS_DIR) / "COMMAND.COM", c / "DOS/COMMAND.COM");
        fs::copy_file(fs::path(STANDINS_DIR) / "ACAD.EXE", c / "ACAD/ACAD.EXE");
        WriteFile(c / "AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS;C:\\CALVO;C:\\ACAD\r\n");
        WriteFile(c / "ACAD/ACAD.PGP", "SHELL,,127000,*DOS Command: ,0\r\n");
        for (const char* f : {"CALVORIN.EXE", "SKIMMO.EXE", "HXSETUP.EXE", "CVCONFIG.EXE", "CVConfig.Dat",
                              "CALVOHLP.DAT", "CALVOHLP.TXT"})
            fs::copy_file(DistProgram(f), c / "CALVO" / f);
        WriteFile(c / "CALVO/CALVO.CFG", CalvoCfg("C:\\ACAD"));
        WriteFile(c / "CALVO/CVDfault.Cfg", "C:\r\nC:\\DWG\\\r\n*.*\r\n1\r\n1\r\n1\r\n");
        std::string notes;
        for (int i = 1; i <= 70; ++i) notes += "Line " + std::to_string(i) + " of the notes on the drawings\r\n";
        WriteFile(c / "NOTES.TXT", notes);
        for (int i = 1; i <= 12; ++i) WriteFile(c / "DWG" / ("PLAN" + std::to_string(i) + ".DWG"), std::string(i * 50, 'x'));
        auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 40);
        for (const auto& e : fs::recursive_directory_iterator(c)) fs::last_write_time(e.path(), when);
    }
    fs::path c() const { return tmp_.path() / "C"; }
    // The environment of the PC: its drive and its interpreter (AUTOEXEC.BAT sets the path).
    std::map<std::string, std::string> env() const {
        return {{"CALVO_DRIVES", "C=" + c().string()}, {"COMSPEC", "C:\\DOS\\COMMAND.COM"},
                {"CALVO_VIDEO", "colour"}, {"CALVO_EMS_KB", "0"}};
    }
    std::string command() const { return (c() / "DOS/COMMAND.COM").string(); }

private:
    TempDir tmp_;
};

// A step: the keys in key-script form, and the same keys for tmux's send-keys.
struct Step {
    std::string script;
    std::string tmuxKeys;
};
Step Typed(const std::string& line) { return {line + "<Enter>", "-l " + Quote(line) + " \\; send-keys Enter"}; }
Step Key(const std::string& name, const std::string& tmuxName) { return {"<" + name + ">", tmuxName}; }
Step Letter(const std::string& ch) { return {ch, "-l " + ch}; }

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The headless run of the steps (a snapshot after each), then the same keys in tmux, where
// after each step the pane must come to show that snapshot.
// The interpreter starts with `arguments` in C:\\CALVO.
void ExpectTheSameScreens(const Machine& pcBefore, const std::string& arguments, const std::vector<Step>& steps,
                          const Machine& pcAfter) {
    std::string script;
    for (std::size_t k = 0; k < steps.size(); ++k) script += steps[k].script + "<snap s" + std::to_string(k) + ">";
    RunOptions o;
    o.hostProgram = pcBefore.command();
    o.args = SplitWords(arguments);
    o.keys = script;
    o.env = pcBefore.env();
    o.hostCwd = (pcBefore.c() / "CALVO").string();
    o.timeoutSeconds = 300;
    RunResult headless = RunHeadless(o);
    ASSERT_TRUE(headless.has("s" + std::to_string(steps.size() - 1)))
        << headless.stderrText << headless.stdoutText << [&] {
               std::string names;
               for (const auto& [name, snap] : headless.snapshots) names += name + " ";
               return names;
           }();

    std::string env = "env -u CALVO_PCSTATE -u CALVO_SCREEN -u NO_COLOR -u CALVO_KEYS -u CALVO_SETTINGS TERM=xterm-256color";
    for (const auto& [k, v] : pcAfter.env()) env += " " + k + "=" + Quote(v);
    Tmux tmux("cd " + Quote((pcAfter.c() / "CALVO").string()) + " && exec " + env + " " + Quote(pcAfter.command()) +
              " " + arguments);
    // Keys typed before the program has the terminal would meet the terminal's own line
    // editing (an Enter arrives as a line feed): the steps begin once it has taken it.
    ASSERT_TRUE(Eventually([&] { return tmux.Tm("display -p '#{alternate_on}'") == "1\n"; })) << tmux.Capture();
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const auto& snap = headless.snap("s" + std::to_string(k));
        if (!steps[k].tmuxKeys.empty()) tmux.Keys(steps[k].tmuxKeys);
        std::string difference;
        bool same = Eventually([&] {
            difference = PaneDifference(tmux.Capture(true), snap, false);
            return difference.empty();
        });
        ASSERT_TRUE(same) << "after step " << k << " (" << steps[k].script << "): " << difference << "\n"
                          << tmux.Capture() << "\nheadless:\n"
                          << [&] {
                                 std::string t;
                                 for (int r = 1; r <= 25; ++r) t += snap.row(r) + "\n";
                                 return t;
                             }();
    }
}

// The first program of the run asks the terminal what it offers, and its child starts at
// once: the answers must not land on the screen.
TEST(ScreenHandOver, FirstFrameOfTheBrowserUnderABatchFile) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    Machine before, after;
    for (const Machine* m : {&before, &after})
        WriteFile(m->c() / "CALVO/CALVO.BAT", "ECHO OFF\r\nC:\r\nCD \\CALVO\r\nCALVORIN\r\n");
    ExpectTheSameScreens(before, "/C CALVO", {Step{"", ""}}, after);
}

TEST(ScreenHandOver, ClsAfterHxsetup) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    Machine before, after;
    ExpectTheSameScreens(before, "/P", {Typed("HXSETUP"), Typed("CLS")}, after);
}

// Where the walk is: which program waits for the next step.
enum class At { Shell, Browser, BrowserFiles, BrowserExitWindow, Viewer, Config, ConfigLeaving, Editor, EditorShellAsked };

// A seeded random walk: at each step a move of the program in front, which may start
// another program or end this one (the outermost interpreter stays).
std::vector<Step> RandomWalk(unsigned seed, int count) {
    std::mt19937 random(seed);
    std::vector<At> stack = {At::Shell};
    std::vector<Step> steps;
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    while (static_cast<int>(steps.size()) < count) {
        At& at = stack.back();
        bool deep = stack.size() >= 6;
        switch (at) {
            case At::Shell:
                switch (pick(deep ? 3 : 9)) {
                    case 0: steps.push_back(Typed("CLS")); break;
                    case 1: steps.push_back(Typed("HXSETUP")); break;
                    case 2:
                        if (stack.size() > 1) {
                            steps.push_back(Typed("EXIT"));
                            stack.pop_back();
                        }
                        break;
                    case 3: steps.push_back(Typed("SKIMMO C:\\NOTES.TXT")); stack.push_back(At::Viewer); break;
                    case 4: steps.push_back(Typed("CALVORIN")); stack.push_back(At::Browser); break;
                    case 5: steps.push_back(Typed("CVCONFIG")); stack.push_back(At::Config); break;
                    case 6: steps.push_back(Typed("ACAD")); stack.push_back(At::Editor); break;
                    case 7: steps.push_back(Typed("COMMAND")); stack.push_back(At::Shell); break;
                    default: steps.push_back(Typed("ECHO step " + std::to_string(steps.size()))); break;
                }
                break;
            case At::Viewer:
                switch (pick(3)) {
                    case 0: steps.push_back(Key("PgDn", "NPage")); break;
                    case 1: steps.push_back(Key("Down", "Down")); break;
                    default: steps.push_back(Key("Esc", "Escape")); stack.pop_back(); break;
                }
                break;
            case At::Browser:  // the directory pane
                switch (pick(deep ? 2 : 3)) {
                    case 0: steps.push_back(Key("Esc", "Escape")); at = At::BrowserExitWindow; break;
                    case 1: steps.push_back(Key("F1", "F1")); steps.push_back(Key("Esc", "Escape")); break;
                    default: steps.push_back(Key("Enter", "Enter")); at = At::BrowserFiles; break;
                }
                break;
            case At::BrowserFiles:
                switch (pick(deep ? 2 : 3)) {
                    case 0: steps.push_back(Key("Down", "Down")); break;
                    case 1: steps.push_back(Key("Esc", "Escape")); at = At::Browser; break;
                    default: steps.push_back(Key("Alt-V", "M-v")); stack.push_back(At::Viewer); break;
                }
                break;
            case At::BrowserExitWindow:
                steps.push_back(Letter("Y"));
                stack.pop_back();
                break;
            case At::Config:
                switch (pick(2)) {
                    case 0: steps.push_back(Key("Down", "Down")); break;
                    default: steps.push_back(Key("Esc", "Escape")); at = At::ConfigLeaving; break;
                }
                break;
            case At::ConfigLeaving:
                steps.push_back(Letter("N"));
                stack.pop_back();
                break;
            case At::Editor:
                switch (pick(deep ? 2 : 4)) {
                    case 0: steps.push_back(Typed("LINE")); break;
                    case 1:
                        steps.push_back(Typed("QUIT"));
                        steps.push_back(Typed("Y"));
                        steps.push_back(Typed("0"));
                        stack.pop_back();
                        break;
                    default: steps.push_back(Typed("SHELL")); at = At::EditorShellAsked; break;
                }
                break;
            case At::EditorShellAsked:
                // The interpreter runs the answer and comes back to the editor.
                switch (pick(3)) {
                    case 0: steps.push_back(Typed("HXSETUP")); break;
                    case 1: steps.push_back(Typed("SKIMMO C:\\NOTES.TXT")); break;
                    default: steps.push_back(Typed("CALVORIN")); break;
                }
                at = At::Editor;
                if (steps.back().script.rfind("SKIMMO", 0) == 0) stack.push_back(At::Viewer);
                else if (steps.back().script.rfind("CALVORIN", 0) == 0) stack.push_back(At::Browser);
                break;
        }
    }
    return steps;
}

TEST(ScreenHandOver, RandomWalkOfProgramsStartedFromEachOther) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    Machine before, after;
    ExpectTheSameScreens(before, "/P", RandomWalk(20, 220), after);
}

}  // namespace
