// The whole rounds, run headless: DOS's COMMAND.COM running CALVO.BAT, the browser, CV.BAT
// starting the drawing editor on the chosen drawing; the editor's CALVO command running the
// browser under AutoCAD and then the script it leaves; and the batch language itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace calvotest;

namespace {

std::string CrLf(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// The files as the installer leaves them: CALVO.LSP, CALVO.PGP, CALVO.SCR and the lines put
// in front of ACAD.PGP and ACAD.LSP.
const std::string CalvoLsp = CrLf({
    "(Defun C:CALVO (/ F DWGName)",
    "  (setvar \"cmdecho\" 0)",
    "  (setq F (open \"C:/CALVO/Calvorin.SCR\" \"w\"))",
    "  (close F)",
    "  (setq DWGName (getvar \"DWGNAME\"))",
    "  (command \"CV\" DWGName)",
    "  (command \"Script\" \"C:/CALVO/Calvorin\")",
    "  (prin1)",
    ")",
    "",
});
const std::string CalvoPgp = CrLf({"CV,Calvorin,250000,*,0", "Calvorin,Calvorin,500000,,0",
                                   "CVConfig,CVConfig,75000,,0",
                                   "REMSCR,DEL C:\\CALVO\\Calvorin.SCR,27000,,0",
                                   "Skimmo,Skimmo,50000,*File: ,0"}) +
                             "\x1b";
const std::string CalvoScr = CrLf({"REMSCR", "CV", "", "Script C:\\CALVO\\Calvorin"});
const std::string CalvoBat = CrLf({"ECHO OFF", "C:", "CD \\CALVO", "Calvorin %1",
                                   "IF ERRORLEVEL==1 GOTO END", "CV", ":END"});

// Drive C: with DOS, AutoCAD, the browser in C:\CALVO and one drawing, C:\ACAD\DWG\HOUSE.
class Machine {
public:
    // mergedLisp: ACAD.LSP holds the CALVO command in front of the user's file, as the
    // installer puts it; otherwise the user's ACAD.LSP loads CALVO.LSP.
    explicit Machine(bool dotCommands = false, bool mergedLisp = true) {
        fs::copy_file(fs::path(STANDINS_DIR) / "COMMAND.COM", tmp_.mkdir("c/DOS") / "COMMAND.COM");
        fs::copy_file(fs::path(STANDINS_DIR) / "ACAD.EXE", tmp_.mkdir("c/ACAD") / "ACAD.EXE");
        fs::copy_file(EXIT_WITH, tmp_.mkdir("c/BIN") / "EXITWITH.EXE");
        fs::copy_file(DistProgram("CALVORIN.EXE"), tmp_.mkdir("c/CALVO") / "CALVORIN.EXE");
        tmp_.write("c/ACAD/DWG/HOUSE.DWG", "drawing\r\n");
        tmp_.write("c/ACAD/CALVO.LSP", CalvoLsp);
        tmp_.write("c/ACAD/CALVO.PGP", CalvoPgp);
        tmp_.write("c/ACAD/CALVO.SCR", CalvoScr);
        std::string userPgp = CrLf({"CATALOG,DIR /W,30000,*Files: ,0", "SHELL,,127000,*DOS Command: ,0"});
        tmp_.write("c/ACAD/ACAD.PGP", CalvoPgp.substr(0, CalvoPgp.size() - 1) + userPgp);
        if (mergedLisp)
            tmp_.write("c/ACAD/ACAD.LSP", CalvoLsp.substr(0, CalvoLsp.size() - 1) + "(princ)\r\n");
        else
            tmp_.write("c/ACAD/ACAD.LSP", "(load \"CALVO\")\r\n(princ)\r\n");
        tmp_.write("c/CALVO/CALVO.BAT", CalvoBat);
        // CALVO.CFG: AutoCAD in C:\ACAD, change to it on leaving, run again after AutoCAD.
        std::string rec(84, '\0');
        std::string acad = "C:\\ACAD";
        rec[0] = static_cast<char>(acad.size());
        rec.replace(1, acad.size(), acad);
        rec[80] = 1;
        rec[82] = dotCommands ? 1 : 0;
        rec[83] = 1;
        tmp_.write("c/CALVO/CALVO.CFG", rec);
        // The browser starts on C:\ACAD\ with DWG highlighted.
        tmp_.write("c/CALVO/CVDfault.Cfg", "C:\r\nC:\\ACAD\\\r\n*.*\r\n2\r\n2\r\n1\r\n");
    }

    fs::path c() const { return tmp_.path() / "c"; }
    TempDir& tmp() { return tmp_; }

    // A file of C: by its DOS name (the host name may differ in case); "" when missing.
    std::string file(const std::string& dir, const std::string& dosName) const {
        for (const auto& e : fs::directory_iterator(c() / dir)) {
            std::string n = e.path().filename().string();
            std::string a = n, b = dosName;
            for (char& ch : a) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            for (char& ch : b) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (a == b) return ReadFile(e.path());
        }
        return {};
    }

    // Runs a host program of C: ("DOS/COMMAND.COM") in the host directory `cwd` of C:.
    RunResult run(const std::string& program, std::vector<std::string> args, const std::string& keys,
                  const std::string& cwd = "") {
        RunOptions o;
        o.hostProgram = (c() / program).string();
        o.args = std::move(args);
        o.keys = keys;
        if (!env.count("CALVO_SETTINGS")) o.drivesSetting = "C=" + c().string() + extraDrives;
        o.env["CALVO_VIDEO"] = "colour";
        o.env["COMSPEC"] = "C:\\DOS\\COMMAND.COM";
        const char* host = std::getenv("PATH");
        o.env["PATH"] = (c() / "DOS").string() + ":" + (c() / "BIN").string() + ":" + (c() / "ACAD").string() +
                        ":" + (c() / "CALVO").string() + ":" + (host ? host : "/usr/bin:/bin");
        o.hostCwd = (c() / cwd).string();
        for (const auto& [name, value] : env) o.env[name] = value;
        for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY"})
            if (!env.count(display)) o.unsetEnv.push_back(display);
        return RunHeadless(o);
    }

    std::string extraDrives;  // ";D=/host/dir"
    std::map<std::string, std::string> env;  // further settings of the run

private:
    TempDir tmp_;
};

// The rows of a snapshot without trailing blanks, empty rows left out.
std::vector<std::string> Lines(const Snapshot& s) {
    std::vector<std::string> out;
    for (int r = 1; r <= 25; ++r) {
        std::string row = s.row(r);
        row.erase(row.find_last_not_of(' ') + 1);
        if (!row.empty()) out.push_back(row);
    }
    return out;
}

std::string Screen(const Snapshot& s) {
    std::string out;
    for (const std::string& l : Lines(s)) out += l + "\n";
    return out;
}

// "" when the snapshot shows every text, each on a row below the one before; else the first
// text missing.
std::string MissingInOrder(const Snapshot& s, const std::vector<std::string>& texts) {
    std::vector<std::string> lines = Lines(s);
    std::size_t at = 0;
    for (const std::string& t : texts) {
        while (at < lines.size() && lines[at].find(t) == std::string::npos) ++at;
        if (at == lines.size()) return t;
        ++at;
    }
    return {};
}

bool Shows(const Snapshot& s, const std::string& text) {
    for (const std::string& l : Lines(s))
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// In the browser (on C:\ACAD\ with DWG highlighted): HOUSE chosen, the exit window opened.
constexpr const char* ChooseHouse = "<Enter><Enter><Esc>";

TEST(DosRound, CalvoBatStartsTheEditorOnTheChosenDrawingAndTheBrowserAgain) {
    Machine m;
    std::string keys = std::string(ChooseHouse) + "<snap exitwin><Enter><snap acad>QUIT<Enter><snap asked>Y<Enter>"
                       "<snap again><Esc><Esc>";
    RunResult r = m.run("DOS/COMMAND.COM", {"/C", "CALVO"}, keys);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_TRUE(Shows(r.snap("exitwin"), "Press [Enter] to Load AutoCAD"));

    // CV.BAT started the editor on the drawing, in the directory the browser changed to.
    const Snapshot& a = r.snap("acad");
    EXPECT_EQ(Lines(a)[0], " AutoCAD   Drawing: C:\\ACAD\\DWG\\HOUSE   Directory: C:\\ACAD") << Screen(a);
    EXPECT_TRUE(Shows(a, "Drawing C:\\ACAD\\DWG\\HOUSE opened")) << Screen(a);
    EXPECT_TRUE(Shows(a, "ACAD.LSP loaded: CALVO")) << Screen(a);
    EXPECT_TRUE(Shows(r.snap("asked"), "Really want to discard all changes to drawing?"));

    // CV.BAT's second line ran CALVO.BAT again: the browser, started from DOS once more.
    const Snapshot& again = r.snap("again");
    EXPECT_EQ(again.text(51, 25, 29), "Calvorine 1.0 Drawing Browser") << Screen(again);

    // Leaving with Esc: CV.BAT holds CD\, which the last line of CALVO.BAT ran.
    EXPECT_EQ(m.file("CALVO", "CV.BAT"), "CD\\\r\n");
    EXPECT_EQ(r.finalDrive, 'C');
    EXPECT_EQ(r.finalDir('C'), "C:\\");
}

TEST(DosRound, TheBrowserLeftWithEscStartsNoEditor) {
    Machine m;
    RunResult r = m.run("DOS/COMMAND.COM", {"/C", "CALVO"}, "<Esc><Esc>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_FALSE(Shows(r.snap("exit"), "AutoCAD")) << Screen(r.snap("exit"));
    EXPECT_EQ(m.file("CALVO", "CV.BAT"), "CD\\\r\n");
    EXPECT_EQ(r.finalDir('C'), "C:\\");
}

// In the editor: CALVO runs the browser as the external command CV with the drawing name;
// the browser's choice comes back as Calvorin.SCR, which the editor then runs.
TEST(AcadRound, CalvoRunsTheBrowserUnderAutoCadAndThenItsScript) {
    struct Case {
        const char* menu;  // keys in the hand-off menu
        bool dots;
        const char* script;
        std::vector<std::string> shown;  // after the browser, in this order
    } cases[] = {
        {"E", false, "END 2 C:\\ACAD\\DWG\\HOUSE",
         {"Command: END", "Drawing C:\\ACAD\\DWG\\HOUSE saved", "Enter selection: 2",
          "Enter NAME of drawing: C:\\ACAD\\DWG\\HOUSE", "Drawing C:\\ACAD\\DWG\\HOUSE opened"}},
        {"S", true, ".SAVE  .QUIT Y 2 C:\\ACAD\\DWG\\HOUSE",
         {"Command: .SAVE", "File name <HOUSE>:", "Drawing C:\\ACAD\\DWG\\HOUSE saved", "Command: .QUIT",
          "Really want to discard all changes to drawing? Y", "Drawing C:\\ACAD\\DWG\\HOUSE discarded",
          "Drawing C:\\ACAD\\DWG\\HOUSE opened"}},
        {"IY", false, "INSERT *C:\\ACAD\\DWG\\HOUSE",
         {"Command: INSERT", "Block name (or ?): *C:\\ACAD\\DWG\\HOUSE", "Block HOUSE inserted (exploded)"}},
        {"IN", true, ".INSERT C:\\ACAD\\DWG\\HOUSE", {"Command: .INSERT", "Block HOUSE inserted"}},
    };
    for (const Case& c : cases) {
        for (bool merged : {true, false}) {
            SCOPED_TRACE(std::string(c.menu) + (merged ? ", CALVO in ACAD.LSP" : ", ACAD.LSP loads CALVO"));
            Machine m(c.dots, merged);
            m.tmp().write("c/CALVO/Calvorin.SCR", "STALE\r\n");
            std::string keys = std::string("CALVO<Enter><snap browser>") + ChooseHouse + "<Enter>" + c.menu +
                               "<snap after>QUIT<Enter>Y<Enter>";
            RunResult r = m.run("ACAD/ACAD.EXE", {"C:\\ACAD\\DWG\\HOUSE"}, keys, "ACAD");
            ASSERT_EQ(r.exitCode, 0) << r.stderrText;

            // The browser knew it ran under AutoCAD, on the drawing HOUSE.
            const Snapshot& b = r.snap("browser");
            EXPECT_TRUE(Shows(b, "Current Drawing:  HOUSE")) << Screen(b);

            EXPECT_EQ(m.file("CALVO", "Calvorin.SCR"), std::string(c.script) + "\r\n");
            const Snapshot& a = r.snap("after");
            std::vector<std::string> shown{"External command CV ended (exit code 1)",
                                           "Running script C:\\CALVO\\CALVORIN.SCR"};
            shown.insert(shown.end(), c.shown.begin(), c.shown.end());
            shown.push_back("Script C:\\CALVO\\CALVORIN.SCR done");
            EXPECT_EQ(MissingInOrder(a, shown), "") << Screen(a);
        }
    }
}

TEST(AcadRound, CalvoScrRunsTheBrowserWithoutADrawingName) {
    Machine m;
    m.tmp().write("c/CALVO/Calvorin.SCR", "STALE\r\n");
    std::string keys = "SCRIPT<Enter>CALVO<Enter><snap browser><Esc><Esc><snap after>QUIT<Enter>Y<Enter>";
    RunResult r = m.run("ACAD/ACAD.EXE", {"C:\\ACAD\\DWG\\HOUSE"}, keys, "ACAD");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& b = r.snap("browser");
    EXPECT_TRUE(Shows(b, " AutoCAD Shell")) << Screen(b);
    EXPECT_EQ(m.file("CALVO", "Calvorin.SCR"), "");
    const Snapshot& a = r.snap("after");
    EXPECT_TRUE(Shows(a, "External command CV ended (exit code 1)")) << Screen(a);
    EXPECT_TRUE(Shows(a, "Script C:\\CALVO\\CALVORIN.SCR done")) << Screen(a);
    EXPECT_TRUE(Shows(a, "Drawing: C:\\ACAD\\DWG\\HOUSE")) << Screen(a);
}

// The output of an external command stays in the dialogue, which goes on below it.
TEST(AcadRound, ExternalCommandsShareTheScreen) {
    Machine m;
    std::string keys = "CATALOG<Enter>DWG<Enter>SHELL<Enter><Enter>cd<Enter>exit<Enter>nosuch<Enter>"
                       "QUIT<Enter>Y<Enter>";
    RunResult r = m.run("ACAD/ACAD.EXE", {"C:\\ACAD\\DWG\\HOUSE"}, keys, "ACAD");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& s = r.snap("exit");
    EXPECT_EQ(MissingInOrder(s, {" AutoCAD   Drawing:", "Command: CATALOG", "Files: DWG", " Directory of  C:\\ACAD\\DWG",
                                 "HOUSE.DWG", "External command CATALOG ended (exit code 0)", "Command: SHELL",
                                 "DOS Command:", "C:\\ACAD>cd", "C:\\ACAD", "C:\\ACAD>exit",
                                 "External command SHELL ended (exit code 0)", "Command: nosuch",
                                 "Unknown command.  Type ? for list of commands.", "Command: QUIT",
                                 "AutoCAD ends"}),
              "")
        << Screen(s);
}

TEST(AcadRound, ScriptsOpenAndEndDrawings) {
    struct Case {
        const char* script;
        int exitCode;
        std::vector<std::string> shown;
    } cases[] = {
        // A new drawing gets its file when it is saved.
        {"END 1 C:\\ACAD\\DWG\\NEWONE\r\nEND\r\n", 0,
         {"New drawing C:\\ACAD\\DWG\\NEWONE started", "Drawing C:\\ACAD\\DWG\\NEWONE saved", "AutoCAD ends"}},
        // An existing drawing that is not there: nothing more to answer, the editor ends.
        {"QUIT Y 2 C:\\NOSUCH\r\n", 0,
         {"Drawing file C:\\NOSUCH.DWG not found", "AutoCAD ends"}},
        // REMSCR removes the browser's script.
        {"REMSCR\r\nQUIT Y\r\n", 0, {"External command REMSCR ended (exit code 0)", "AutoCAD ends"}},
        {"QUIT N\r\nINSERT NOSUCH\r\nQUIT Y 0\r\n", 0,
         {"Really want to discard all changes to drawing? N", "Drawing file NOSUCH.DWG not found",
          "AutoCAD ends"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Machine m;
        m.tmp().write("c/ACAD/T.SCR", c.script);
        m.tmp().write("c/CALVO/Calvorin.SCR", "STALE\r\n");
        RunResult r = m.run("ACAD/ACAD.EXE", {"C:\\ACAD\\DWG\\HOUSE"}, "SCRIPT<Enter>T<Enter>", "ACAD");
        ASSERT_EQ(r.exitCode, c.exitCode) << r.stderrText;
        for (const std::string& s : c.shown) EXPECT_TRUE(Shows(r.snap("exit"), s)) << s << "\n" << Screen(r.snap("exit"));
        bool removes = std::string(c.script).rfind("REMSCR", 0) == 0;
        EXPECT_EQ(m.file("CALVO", "Calvorin.SCR"), removes ? "" : "STALE\r\n");
    }
    Machine m;
    m.tmp().write("c/ACAD/T.SCR", "END 1 C:\\ACAD\\DWG\\NEWONE\r\nEND\r\n");
    m.run("ACAD/ACAD.EXE", {"C:\\ACAD\\DWG\\HOUSE"}, "SCRIPT<Enter>T<Enter>", "ACAD");
    EXPECT_EQ(m.file("ACAD/DWG", "NEWONE.DWG"), "AC1009 drawing NEWONE\r\n");
    EXPECT_EQ(m.file("ACAD/DWG", "HOUSE.DWG"), "drawing\r\n");  // an existing drawing stays
}

// Alt-O in the browser: COMSPEC's prompt in the highlighted directory, until EXIT.
TEST(DosRound, TheBrowsersDosShellIsThePrompt) {
    Machine m;
    RunResult r = m.run("CALVO/CALVORIN.EXE", {}, "<Alt-O><idle>Y<idle>cd<Enter><snap shell>exit<Enter><snap back><Esc><Esc>",
                        "CALVO");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& s = r.snap("shell");
    EXPECT_EQ(MissingInOrder(s, {"C:\\ACAD\\DWG>cd", "C:\\ACAD\\DWG", "C:\\ACAD\\DWG>", "Type \"EXIT\" to Return to Calvorine"}), "")
        << Screen(s);
    EXPECT_TRUE(Shows(r.snap("back"), "Directories")) << Screen(r.snap("back"));
}

// CALVO typed at the prompt of the browser's own DOS shell: a second browser runs inside the
// first, which is swapped out to its swap file meanwhile. The inner one has a swap file of its
// own, so the outer one comes back exactly as it was, whether the inner one only ran or also
// swapped itself out for a shell of its own (with one file for both, the outer one ended with
// 254 or came back as the inner one).
TEST(DosRound, ABrowserStartedFromTheBrowsersShellLeavesTheOuterOneAsItWas) {
    struct Case {
        const char* name;
        const char* inner;  // keys of the inner browser
    } cases[] = {
        {"the inner browser only runs", "<Esc><idle><Esc>"},
        // It goes up to C:\ first, so that its image differs from the outer one's.
        {"the inner browser shells too",
         "-<idle><Alt-O><idle>Y<idle><snap innershell>exit<Enter><idle><Esc><idle><Esc>"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Machine m;
        RunResult r = m.run("CALVO/CALVORIN.EXE", {},
                            // (Up and Down take the product notice away, DWG stays highlighted.)
                            std::string("<Up><Down><snap before><Alt-O><idle>Y<idle>CALVO<Enter><idle><snap inner>") + k.inner +
                                "<idle>exit<Enter><idle><snap back><Esc><idle><Esc>",
                            "CALVO");
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        if (r.exitCode != 0 || !r.has("back")) continue;
        EXPECT_EQ(r.snap("inner").text(51, 25, 29), "Calvorine 1.0 Drawing Browser") << Screen(r.snap("inner"));
        if (r.has("innershell")) {
            EXPECT_TRUE(Shows(r.snap("innershell"), "Type \"EXIT\" to Return to Calvorine"));
        }
        const Snapshot& before = r.snap("before");
        const Snapshot& back = r.snap("back");
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(back.row(row), before.row(row)) << "row " << row;
        EXPECT_EQ(back.attributes, before.attributes);
        // Every swap file and hold is gone with its browser.
        for (const auto& e : fs::directory_iterator(m.c() / "CALVO")) {
            const std::string n = e.path().filename().string();
            EXPECT_EQ(n.find(".$$$"), std::string::npos) << n;
            EXPECT_EQ(n.find(".hold"), std::string::npos) << n;
        }
    }
}

// One batch file T.BAT (and SECOND.BAT beside it) run with COMMAND /C T and arguments.
TEST(Batch, Language) {
    struct Case {
        const char* name;
        std::string batch;
        std::string second;  // SECOND.BAT, when not empty
        std::vector<std::string> args;
        std::vector<std::string> screen;  // non-empty rows at the end
        int exitCode;
    } cases[] = {
        {"errorlevel is at least n",
         CrLf({"@ECHO OFF", "EXITWITH 2", "IF ERRORLEVEL 3 ECHO three", "IF ERRORLEVEL 2 ECHO two",
               "IF ERRORLEVEL==1 ECHO one", "IF NOT ERRORLEVEL 3 ECHO not three", "IF NOT ERRORLEVEL 2 ECHO not two"}),
         "", {}, {"two", "one", "not three"}, 2},
        {"goto and a missing label",
         CrLf({"@ECHO OFF", "GOTO skip", "ECHO no", ":SKIP", "ECHO yes", "GOTO nowhere", "ECHO after"}), "", {},
         {"yes", "Label not found"}, 0},
        {"errorlevel with goto, as CALVO.BAT",
         CrLf({"@ECHO OFF", "EXITWITH 1", "IF ERRORLEVEL==1 GOTO END", "ECHO not skipped", ":END", "ECHO end"}),
         "", {}, {"end"}, 1},
        {"parameters", CrLf({"@ECHO OFF", "ECHO [%0] [%1] [%2] [%3] 100%%", "SHIFT", "ECHO %1"}), "", {"a", "b"},
         {"[T] [a] [b] [] 100%", "b"}, 0},
        {"string comparison", CrLf({"@ECHO OFF", "IF \"%1\"==\"\" ECHO none", "IF NOT \"%1\"==\"\" ECHO some %1",
                                    "IF EXIST SECOND.BAT ECHO there", "IF EXIST NOSUCH.BAT ECHO wrong"}),
         "REM", {"x"}, {"some x", "there"}, 0},
        {"a batch started from a batch takes its place",
         CrLf({"@ECHO OFF", "ECHO first", "SECOND x y", "ECHO never"}), CrLf({"ECHO second %2"}), {},
         {"first", "second y"}, 0},
        {"call comes back", CrLf({"@ECHO OFF", "CALL SECOND z", "ECHO back"}), CrLf({"ECHO second %1"}), {},
         {"second z", "back"}, 0},
        {"echo on shows each line with the prompt",
         CrLf({"ECHO hi", "@ECHO quiet", "REM note", "ECHO OFF", "ECHO off now"}), "", {},
         {"C:\\>ECHO hi", "hi", "quiet", "C:\\>REM note", "C:\\>ECHO OFF", "off now"}, 0},
        {"directories and drives",
         CrLf({"@ECHO OFF", "CD \\ACAD\\DWG", "CD", "CD..", "CD", "CD\\", "CD", "CD \\NOPE", "Q:", "C:"}), "", {},
         {"C:\\ACAD\\DWG", "C:\\ACAD", "C:\\", "Invalid directory", "Invalid drive"}, 0},
        {"programs", CrLf({"@ECHO OFF", "NOSUCH", "EXITWITH.EXE 3", "C:\\BIN\\EXITWITH 4", "EXIT", "ECHO never"}),
         "", {}, {"Bad command or file name"}, 4},
        {"files", CrLf({"@ECHO OFF", "TYPE SECOND.BAT", "DEL SECOND.BAT", "IF NOT EXIST SECOND.BAT ECHO gone",
                        "DEL SECOND.BAT"}),
         CrLf({"REM the text"}), {}, {"REM the text", "gone", "File not found"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.tmp().write("c/T.BAT", c.batch);
        if (!c.second.empty()) m.tmp().write("c/SECOND.BAT", c.second);
        std::vector<std::string> args{"/C", "T"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = m.run("DOS/COMMAND.COM", args, "");
        EXPECT_EQ(r.exitCode, c.exitCode) << r.stderrText;
        EXPECT_EQ(Lines(r.snap("exit")), c.screen) << Screen(r.snap("exit"));
    }
}

// CD with another drive's letter changes that drive's directory and keeps the current drive.
TEST(Batch, EachDriveKeepsItsDirectory) {
    Machine m;
    m.tmp().mkdir("d/SUB");
    m.extraDrives = ";D=" + (m.tmp().path() / "d").string();
    m.tmp().write("c/T.BAT", CrLf({"@ECHO OFF", "CD D:\\SUB", "CD", "CD D:", "D:", "CD", "CD \\", "CD C:\\ACAD",
                                   "CD", "C:", "CD"}));
    RunResult r = m.run("DOS/COMMAND.COM", {"/C", "T"}, "");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(Lines(r.snap("exit")), (std::vector<std::string>{"C:\\", "D:\\SUB", "D:\\SUB", "D:\\", "C:\\ACAD"}))
        << Screen(r.snap("exit"));
    EXPECT_EQ(r.finalDrive, 'C');
    EXPECT_EQ(r.finalDir('D'), "D:\\");
}

// A mapped folder that is not there is a drive that is not ready for every command; a letter
// that is not mapped is an invalid drive.
TEST(Batch, AMissingFolderIsADriveNotReady) {
    Machine m;
    m.extraDrives = ";A=" + (m.tmp().path() / "moved-away").string() + ":ro";
    m.tmp().write("c/T.BAT", CrLf({"@ECHO OFF", "A:", "DIR A:", "CD A:\\DWG", "DIR B:", "B:", "CD"}));
    RunResult r = m.run("DOS/COMMAND.COM", {"/C", "T"}, "");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    std::vector<std::string> lines = Lines(r.snap("exit"));
    // The settings' warning of the start first (over two rows: the path is long).
    lines.erase(lines.begin(), std::find_if(lines.begin(), lines.end(),
                                            [](const std::string& l) { return l.rfind("Not ready", 0) == 0; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"Not ready reading drive A", "Not ready reading drive A",
                                               "Not ready reading drive A", "Invalid drive",
                                               "Invalid drive", "C:\\"}))
        << Screen(r.snap("exit"));
}

TEST(Batch, ThePromptReadsCommandsUntilExit) {
    Machine m;
    RunResult r = m.run("DOS/COMMAND.COM", {}, "cd acad<Enter>dir dwg<Enter>nosuch<BS><BS>ne<Esc>exit<Enter>", "");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& s = r.snap("exit");
    std::string screen = Screen(s);
    EXPECT_TRUE(Shows(s, "C:\\>cd acad")) << screen;
    EXPECT_TRUE(Shows(s, "C:\\ACAD>dir dwg")) << screen;
    EXPECT_TRUE(Shows(s, " Directory of  C:\\ACAD\\DWG")) << screen;
    EXPECT_TRUE(Shows(s, "HOUSE    DWG")) << screen;
    // Esc drops the line typed so far; the next one is typed on a fresh row.
    std::vector<std::string> lines = Lines(s);
    auto esc = std::find(lines.begin(), lines.end(), "C:\\ACAD>nosune\\");
    ASSERT_NE(esc, lines.end()) << screen;
    ASSERT_NE(esc + 1, lines.end()) << screen;
    EXPECT_EQ(esc[1], "exit") << screen;
    EXPECT_EQ(r.finalDir('C'), "C:\\ACAD");
}

// The installer's own work: CVINSTAL installs from the distribution disk onto a machine with
// the drawing editor and the user's ACAD.PGP and ACAD.LSP; then the editor's CALVO command
// and CALVO.BAT run the suite as installed.
TEST(Installed, TheInstalledSuiteRunsFromTheEditorAndFromDos) {
    TempDir disk;
    fs::path a = disk.mkdir("A"), c = disk.mkdir("C");
    fs::copy_file(DistDir() / "CALVO.FIL", a / "CALVO.FIL");
    for (std::string name : SplitLines(ReadFile(DistDir() / "CALVO.FIL"))) {
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (!name.empty()) fs::copy_file(DistDir() / name.substr(0, 12), a / name.substr(0, 12));
    }
    fs::copy_file(fs::path(STANDINS_DIR) / "ACAD.EXE", disk.mkdir("C/ACAD") / "ACAD.EXE");
    fs::copy_file(fs::path(STANDINS_DIR) / "COMMAND.COM", disk.mkdir("C/DOS") / "COMMAND.COM");
    disk.write("C/ACAD/ACAD.PGP", "CATALOG,DIR /W,27000,*Files: ,0\r\n");
    disk.write("C/ACAD/ACAD.LSP", "(defun C:HELLO () (princ \"hello\") (princ))\r\n");
    disk.write("C/ACAD/DWG/HOUSE.DWG", "drawing\r\n");
    disk.write("C/AUTOEXEC.BAT", "PATH C:\\DOS\r\n");

    auto run = [&](const std::string& program, std::vector<std::string> args, const std::string& keys,
                   const fs::path& cwd, const std::string& drives) {
        RunOptions o;
        if (program == "CVINSTAL.EXE") o.program = program;
        else o.hostProgram = (c / program).string();
        o.args = std::move(args);
        o.keys = keys;
        o.drivesSetting = drives;
        o.env["CALVO_VIDEO"] = "colour";
        o.env["COMSPEC"] = "C:\\DOS\\COMMAND.COM";
        // AUTOEXEC.BAT's PATH as the installer leaves it: C:\DOS;C:\CALVO.
        o.env["PATH"] = (c / "DOS").string() + ":" + (c / "CALVO").string() + ":/usr/bin:/bin";
        o.hostCwd = cwd.string();
        return RunHeadless(o);
    };
    // Disk A:, program directory C:\CALVO, AutoCAD in C:\ACAD, AUTOEXEC.BAT on C:; yes to all.
    std::string steps;
    for (const char* s : {"Y", "<Enter>", "C", "<Enter>", "C", "Y", "Y", "Y", "<Enter>", "Y", "Y", "Y"})
        steps += std::string(steps.empty() ? "" : "<idle>") + s;
    RunResult inst = run("CVINSTAL.EXE", {}, steps, a, "A=" + a.string() + ":ro;C=" + c.string());
    ASSERT_EQ(inst.exitCode, 0) << inst.stderrText;
    ASSERT_TRUE(fs::exists(c / "CALVO/CALVORIN.EXE"));
    // The browser starts on C:\ACAD\ with DWG highlighted.
    disk.write("C/CALVO/CVDfault.Cfg", "C:\r\nC:\\ACAD\\\r\n*.*\r\n2\r\n2\r\n1\r\n");
    std::string drives = "C=" + c.string();

    RunResult acad = run("ACAD/ACAD.EXE", {"C:\\ACAD\\DWG\\HOUSE"},
                         std::string("HELLO<Enter><snap hello>CALVO<Enter><snap browser>") + ChooseHouse + "<Enter>E<snap after>"
                             "QUIT<Enter>Y<Enter>",
                         c / "ACAD", drives);
    ASSERT_EQ(acad.exitCode, 0) << acad.stderrText;
    EXPECT_TRUE(Shows(acad.snap("browser"), "Current Drawing:  HOUSE")) << Screen(acad.snap("browser"));
    // ACAD.EXE is later than 1987: the installer chose dot commands.
    // The user's own command, behind the CALVO command in ACAD.LSP, is still there.
    EXPECT_EQ(MissingInOrder(acad.snap("hello"), {"ACAD.LSP loaded: CALVO, HELLO", "Command: HELLO", "hello"}), "")
        << Screen(acad.snap("hello"));
    EXPECT_EQ(MissingInOrder(acad.snap("after"),
                             {"External command CV ended (exit code 1)", "Command: .END",
                              "Enter NAME of drawing: C:\\ACAD\\DWG\\HOUSE", "Drawing C:\\ACAD\\DWG\\HOUSE opened"}),
              "")
        << Screen(acad.snap("after"));

    RunResult dos = run("DOS/COMMAND.COM", {"/C", "CALVO"},
                        std::string(ChooseHouse) + "<Enter><snap acad>QUIT<Enter>Y<Enter><Esc><Esc>", c, drives);
    ASSERT_EQ(dos.exitCode, 0) << dos.stderrText;
    EXPECT_TRUE(Shows(dos.snap("acad"), "Drawing C:\\ACAD\\DWG\\HOUSE opened")) << Screen(dos.snap("acad"));
    EXPECT_TRUE(Shows(dos.snap("acad"), "Directory: C:\\ACAD")) << Screen(dos.snap("acad"));
}

// --- the host's own drawing editor in ACAD.EXE's place -----------------------------------

// What the stub editor recorded, one run after the other: "cwd DIR", "arg A"..., "status N".
std::vector<std::string> Recorded(const fs::path& record) {
    return fs::exists(record) ? SplitLines(ReadFile(record)) : std::vector<std::string>{};
}

// What the stub records when the editor `editor` (its words) runs in `dir` on `file` ("" for
// none) and ends with `status`: its own words after the program, then the file.
std::vector<std::string> StubRecord(const fs::path& dir, const std::string& editor, const std::string& file,
                                    int status) {
    std::vector<std::string> out{"cwd " + dir.string()};
    for (std::size_t b = editor.find(' '); b != std::string::npos; b = editor.find(' ', b + 1))
        out.push_back("arg " + editor.substr(b + 1, editor.find(' ', b + 1) - b - 1));
    if (!file.empty()) out.push_back("arg " + file);
    out.push_back("status " + std::to_string(status));
    return out;
}

// A machine whose host editor is the stub, as C:\BIN\drawcad (found along the host PATH).
struct EditorMachine : Machine {
    EditorMachine() {
        fs::copy_file(EDITOR_STUB, c() / "BIN/drawcad");
        env["EDITOR_STUB_RECORD"] = record.string();
        env["CALVO_EDITOR"] = "drawcad --new";
    }
    std::vector<std::string> recorded() const { return Recorded(record); }
    fs::path record = tmp().path() / "record";
};

// The whole round with the host editor set: CALVO, the drawing chosen, Enter in the exit
// window, CV.BAT's Acad line runs the editor on the drawing's host file in its directory, and
// CV.BAT's CALVO line the browser again, however the editor ended. The drawing's host name
// reaches the editor as one argument, whatever it holds.
TEST(HostEditor, TheRoundOpensTheChosenDrawingsHostFileAndComesBack) {
    struct Case {
        const char* name;
        std::vector<std::string> files;  // in C:\ACAD\DWG
        const char* choose;              // keys in the browser: the drawing chosen, the exit window
        std::string opened;              // the host file the editor gets
        bool fromSettingsFile = false;
        std::string editor = "drawcad --new";
        int status = 0;  // the editor's
    } cases[] = {
        {"a long-named DWG", {"Ground floor plan.dwg"}, ChooseHouse, "Ground floor plan.dwg"},
        // The file pane chooses DWG files only; Alt-N names a drawing, here one that is a DXF.
        {"a DXF named with Alt-N", {"site.dxf"}, "<Alt-N><idle>SITE<Enter>", "site.dxf"},
        {"a name with shell characters", {"a;rm -rf x.dwg", "x.dwg"}, ChooseHouse, "a;rm -rf x.dwg"},
        {"a command substitution, editor from the settings file", {"$(touch p).dwg"}, ChooseHouse,
         "$(touch p).dwg", true},
        {"a failing editor", {"HOUSE.DWG"}, ChooseHouse, "HOUSE.DWG", false, "drawcad --new --exit 3", 3},
        {"a missing editor", {"HOUSE.DWG"}, ChooseHouse, "", false, "nosuch-cad-program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorMachine m;
        m.env["CALVO_EDITOR"] = c.editor;
        fs::remove(m.c() / "ACAD/DWG/HOUSE.DWG");
        for (const std::string& f : c.files) m.tmp().write("c/ACAD/DWG/" + f, "0\r\nEOF\r\n");
        if (c.fromSettingsFile) {
            // A relative program path there is taken from the file's folder.
            m.tmp().write("settings", "C = c\neditor = c/BIN/drawcad \"--new\"\n");
            m.env["CALVO_SETTINGS"] = (m.tmp().path() / "settings").string();
            m.env.erase("CALVO_EDITOR");
        }
        RunResult r = m.run("DOS/COMMAND.COM", {"/C", "CALVO"}, std::string(c.choose) + "<Enter><snap again><Esc><Esc>");
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        fs::path dir = m.c() / "ACAD/DWG";
        if (c.opened.empty())
            EXPECT_TRUE(m.recorded().empty());
        else
            EXPECT_EQ(m.recorded(), StubRecord(dir, c.editor, (dir / c.opened).string(), c.status));
        EXPECT_EQ(r.snap("again").text(51, 25, 29), "Calvorine 1.0 Drawing Browser") << Screen(r.snap("again"));
        for (const std::string& f : c.files) EXPECT_TRUE(fs::exists(dir / f)) << f;
        EXPECT_FALSE(fs::exists(dir / "p"));
    }
}

// ACAD typed at the prompt: a graphical editor (DISPLAY set) runs in a window of its own while
// the PC's screen says that it waits for it; its exit status is ERRORLEVEL; a program that
// cannot be started is the DOS error COMMAND.COM shows, with the host's reason.
TEST(HostEditor, AtThePromptItsStatusIsErrorlevelAndItsFailuresAreShown) {
    EditorMachine m;
    m.tmp().write("c/ACAD/DWG/house.dxf", "0\r\nEOF\r\n");
    m.tmp().write("c/ACAD/DWG/SITE.DXF", "0\r\nEOF\r\n");
    m.tmp().write("c/BIN/CAD", "not a program\n");
    fs::path noProgram = m.tmp().write("c/BIN/TEXTCAD", "echo a shell would run this\n");
    fs::permissions(noProgram, fs::perms::owner_all);
    fs::path dwg = m.c() / "ACAD/DWG";
    struct Case {
        const char* name;
        std::string editor;
        std::string line;                 // after ACAD
        std::vector<std::string> screen;  // non-empty rows at the end
        std::string opened;               // the file the editor got, "" none
        int errorLevel;
    } cases[] = {
        {"a DWG before a DXF of its name", "drawcad", "C:\\ACAD\\DWG\\HOUSE",
         {"drawcad has C:\\ACAD\\DWG\\HOUSE.DWG open in a window of its own.", "The PC waits until it ends.",
          "ERRORLEVEL 0"},
         (dwg / "HOUSE.DWG").string(), 0},
        {"a name with its extension", "drawcad", "DWG\\HOUSE.DXF",
         {"drawcad has C:\\ACAD\\DWG\\HOUSE.DXF open in a window of its own.", "The PC waits until it ends.",
          "ERRORLEVEL 0"},
         (dwg / "house.dxf").string(), 0},
        {"a DXF", "drawcad", "DWG\\SITE",
         {"drawcad has C:\\ACAD\\DWG\\SITE.DXF open in a window of its own.", "The PC waits until it ends.",
          "ERRORLEVEL 0"},
         (dwg / "SITE.DXF").string(), 0},
        {"a new drawing is a DXF", "drawcad", "DWG\\NEW",
         {"drawcad has C:\\ACAD\\DWG\\NEW.DXF open in a window of its own.", "The PC waits until it ends.",
          "ERRORLEVEL 0"},
         (dwg / "NEW.DXF").string(), 0},
        {"no drawing", "drawcad", "",
         {"drawcad open in a window of its own.", "The PC waits until it ends.", "ERRORLEVEL 0"}, "", 0},
        {"a failing editor", "drawcad --exit 3", "C:\\ACAD\\DWG\\HOUSE",
         {"drawcad has C:\\ACAD\\DWG\\HOUSE.DWG open in a window of its own.", "The PC waits until it ends.",
          "drawcad ended with exit status 3: the stub was asked to fail", "ERRORLEVEL 3"},
         (dwg / "HOUSE.DWG").string(), 3},
        {"a missing program", "nosuch-cad-program", "C:\\ACAD\\DWG\\HOUSE",
         {"Cannot start the drawing editor nosuch-cad-program:", "it is not found along PATH.", "Bad command or file name",
          "ERRORLEVEL 2"},
         "", 2},
        // (A relative program path is taken from the directory COMMAND.COM started in, C:\ACAD.)
        {"a file that is no program", "../BIN/CAD", "C:\\ACAD\\DWG\\HOUSE",
         {"Cannot start the drawing editor ../BIN/CAD:", "Permission denied.",
          "Bad command or file name", "ERRORLEVEL 2"},
         "", 2},
        {"an executable file that is no program", "../BIN/TEXTCAD", "C:\\ACAD\\DWG\\HOUSE",
         {"Cannot start the drawing editor ../BIN/TEXTCAD:", "Exec format error.",
          "Bad command or file name", "ERRORLEVEL 2"},
         "", 2},
        {"a drawing whose directory is missing", "drawcad", "C:\\NOWHERE\\HOUSE",
         {"Cannot start the drawing editor drawcad:", "the drawing C:\\NOWHERE\\HOUSE: its directory does not exist.",
          "Bad command or file name", "ERRORLEVEL 2"},
         "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m.record);
        m.env["CALVO_EDITOR"] = c.editor;
        m.env["DISPLAY"] = ":99";
        // ERRORLEVEL is 2 before: a program that never started leaves it so.
        m.tmp().write("c/ACAD/T.BAT",
                      CrLf({"@ECHO OFF", "EXITWITH 2", "ACAD " + c.line, "IF ERRORLEVEL 4 ECHO ERRORLEVEL above 3",
                            "IF ERRORLEVEL 3 IF NOT ERRORLEVEL 4 ECHO ERRORLEVEL 3",
                            "IF ERRORLEVEL 2 IF NOT ERRORLEVEL 3 ECHO ERRORLEVEL 2",
                            "IF NOT ERRORLEVEL 1 ECHO ERRORLEVEL 0"}));
        RunResult r = m.run("DOS/COMMAND.COM", {"/C", "T"}, "", "ACAD");
        EXPECT_EQ(r.exitCode, c.errorLevel) << r.stderrText;
        EXPECT_EQ(Lines(r.snap("exit")), c.screen) << Screen(r.snap("exit"));
        // In the drawing's directory (without one, the current directory); not run at all when
        // it could not be started.
        if (c.errorLevel == 2)
            EXPECT_TRUE(m.recorded().empty());
        else
            EXPECT_EQ(m.recorded(), StubRecord(c.opened.empty() ? m.c() / "ACAD" : dwg, c.editor, c.opened, c.errorLevel));
    }
}

// A terminal editor (no display) gets the terminal as the PC's children do, and writes on it;
// without the setting, ACAD is the stand-in, as before.
TEST(HostEditor, ATerminalEditorSharesTheScreenAndWithoutTheSettingACADIsTheStandIn) {
    EditorMachine m;
    m.env["CALVO_EDITOR"] = "drawcad --exit 1";
    RunResult terminal = m.run("DOS/COMMAND.COM", {"/C", "ACAD DWG\\HOUSE"}, "", "ACAD");
    EXPECT_EQ(terminal.exitCode, 1) << terminal.stderrText;
    EXPECT_EQ(Lines(terminal.snap("exit")), std::vector<std::string>{"drawcad ended with exit status 1."});
    EXPECT_NE(terminal.stderrText.find("the stub was asked to fail"), std::string::npos) << terminal.stderrText;
    EXPECT_EQ(m.recorded().size(), 5u);

    m.env["CALVO_EDITOR"] = "";
    RunResult standIn = m.run("DOS/COMMAND.COM", {"/C", "ACAD DWG\\HOUSE"}, "<snap acad>QUIT<Enter>Y<Enter>", "ACAD");
    EXPECT_EQ(standIn.exitCode, 0) << standIn.stderrText;
    EXPECT_TRUE(Shows(standIn.snap("acad"), "Drawing DWG\\HOUSE opened")) << Screen(standIn.snap("acad"));
    EXPECT_EQ(m.recorded().size(), 5u);
}

}  // namespace
