// CVINSTAL run headless on a fixture machine: drive A: holds the distribution disk (CALVO.FIL
// and the files it lists), drive C: an AutoCAD directory with ACAD.EXE, ACAD.PGP and ACAD.LSP,
// and AUTOEXEC.BAT at its root. The installer starts from A:\. Screens are checked cell by
// cell, the files left behind byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace calvotest;

namespace {

constexpr std::uint8_t Normal = 0x1F, Reverse = 0x71, Heading = 0x1B;

const std::string UserPgp = "; the user's commands\r\nCATALOG,DIR /W,27000,*Files: ,0\r\nEDIT,EDLIN,42000,File to edit: ,0\r\n";
const std::string UserLsp = "(defun C:HELLO () (princ \"hello\") (princ))\r\n";
const std::string UserAutoexec = "ECHO OFF\r\nPATH C:\\DOS;C:\\UTIL\r\nPROMPT $P$G\r\n";

// 3 September 1987, 23:28:00 in host seconds (the runs use UTC as local time).
std::time_t At(int year, int month, int day, int hour, int min, int sec) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    return timegm(&t);
}

void SetTime(const fs::path& file, std::time_t when) {
    struct utimbuf times{when, when};
    ASSERT_EQ(utime(file.c_str(), &times), 0) << file;
}

// The key script of a dialogue: each step is delivered when the program next waits for a
// key with nothing typed ahead (every question empties the type-ahead first).
std::string Steps(const std::vector<std::string>& steps) {
    std::string keys;
    for (const std::string& s : steps) {
        if (!keys.empty() && s.rfind("<snap", 0) != 0) keys += "<idle>";
        keys += s;
    }
    return keys;
}

std::string Tree(const fs::path& dir) {
    std::ostringstream out;
    if (!fs::exists(dir)) return "";
    std::vector<fs::path> entries;
    for (const auto& e : fs::recursive_directory_iterator(dir)) entries.push_back(e.path());
    std::sort(entries.begin(), entries.end());
    for (const auto& p : entries) {
        out << fs::relative(p, dir).string();
        if (fs::is_regular_file(p)) out << " " << ReadFile(p).size() << " " << std::hash<std::string>{}(ReadFile(p));
        out << "\n";
    }
    return out.str();
}

std::vector<std::string> ShippedList() {
    std::vector<std::string> names;
    std::istringstream in(ReadFile(DistDir() / "CALVO.FIL"));
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (!l.empty()) names.push_back(l.substr(0, 12));
    }
    return names;
}

// The machine: A: the distribution disk, C: the hard disk.
class Machine {
public:
    struct Options {
        bool realDistribution = false;  // the shipped files, else small stand-ins
        bool acadPgp = true, acadLsp = true, autoexec = true;
        std::time_t acadExeTime = At(1988, 6, 1, 12, 0, 0);
    };
    Machine() : Machine(Options{}) {}
    explicit Machine(const Options& o) {
        disk.mkdir("A");
        disk.mkdir("C/ACAD");
        disk.mkdir("C/DOS");
        if (o.realDistribution) {
            fs::copy_file(DistDir() / "CALVO.FIL", a() / "CALVO.FIL");
            for (const std::string& name : ShippedList()) fs::copy_file(DistDir() / name, a() / name);
        } else {
            disk.write("A/CALVO.FIL", "CALVORIN.EXE\r\nCVCONFIG.EXE  the editor\r\nCVConfig.Dat\r\n");
            disk.write("A/CALVORIN.EXE", "browser program");
            disk.write("A/CVCONFIG.EXE", "editor program");
            disk.write("A/CVConfig.Dat", "editor items\r\n");
        }
        disk.write("C/ACAD/ACAD.EXE", "AutoCAD");
        SetTime(c() / "ACAD/ACAD.EXE", o.acadExeTime);
        if (o.acadPgp) disk.write("C/ACAD/ACAD.PGP", UserPgp);
        if (o.acadLsp) disk.write("C/ACAD/ACAD.LSP", UserLsp);
        if (o.autoexec) disk.write("C/AUTOEXEC.BAT", UserAutoexec);
        env["PATH"] = (c() / "DOS").string();
        env["TZ"] = "UTC";
    }
    fs::path a() const { return disk.path() / "A"; }
    fs::path c() const { return disk.path() / "C"; }
    std::string C(const std::string& rel) const { return ReadFile(c() / rel); }
    bool HasC(const std::string& rel) const { return fs::exists(c() / rel); }

    RunResult Run(const std::vector<std::string>& steps) {
        RunOptions o;
        o.program = "CVINSTAL.EXE";
        o.drivesSetting = drivesSetting.empty() ? "A=" + a().string() + ";C=" + c().string() : drivesSetting;
        o.hostCwd = a().string();
        o.keys = Steps(steps);
        o.env = env;
        return RunHeadless(o);
    }

    TempDir disk;
    std::map<std::string, std::string> env;
    std::string drivesSetting;
};

// The expected CALVO files for a program directory C:\<dir>.
std::string Lsp(const std::string& dir) {
    return "(Defun C:CALVO (/ F DWGName)\r\n"
           "  (setvar \"cmdecho\" 0)\r\n"
           "  (setq F (open \"C:/" + dir + "/Calvorin.SCR\" \"w\"))\r\n"
           "  (close F)\r\n"
           "  (setq DWGName (getvar \"DWGNAME\"))\r\n"
           "  (command \"CV\" DWGName)\r\n"
           "  (command \"Script\" \"C:/" + dir + "/Calvorin\")\r\n"
           "  (prin1)\r\n"
           ")\r\n"
           "\r\n";
}
std::string Scr(const std::string& dir) { return "REMSCR\r\nCV\r\n\r\nScript C:\\" + dir + "\\Calvorin\r\n"; }
std::string Pgp(const std::string& dir) {
    return "CV,Calvorin,250000,*,0\r\n"
           "Calvorin,Calvorin,500000,,0\r\n"
           "CVConfig,CVConfig,75000,,0\r\n"
           "REMSCR,DEL C:\\" + dir + "\\Calvorin.SCR,27000,,0\r\n"
           "Skimmo,Skimmo,50000,*File: ,0\r\n"
           "\x1B";
}
std::string Bat(const std::string& dir) {
    return "ECHO OFF\r\nC:\r\nCD \\" + dir + "\r\nCalvorin %1\r\nIF ERRORLEVEL==1 GOTO END\r\nCV\r\n:END\r\n";
}
std::string Cfg(const std::string& acadDir, std::uint8_t dot) {
    std::string r(84, '\0');
    r[0] = static_cast<char>(acadDir.size());
    r.replace(1, acadDir.size(), acadDir);
    r[80] = 1;
    r[81] = 0;
    r[82] = static_cast<char>(dot);
    r[83] = 1;
    return r;
}

std::string Upper(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

std::string Cut(const std::string& s) { return s.substr(0, s.size() - 1); }

// The dialogue up to the confirmation for the standard answers: disk A:, program C:\CALVO,
// AutoCAD C:\ACAD (confirmed), AUTOEXEC.BAT on C:.
const std::vector<std::string> ToConfirm = {"Y", "<Enter>", "C", "<Enter>", "C", "Y"};
std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Confirm, copy, continue, ACAD.PGP, ACAD.LSP, AUTOEXEC.BAT.
const std::vector<std::string> AllYes = {"Y", "Y", "<Enter>", "Y", "Y", "Y"};

void ExpectAttr(const Snapshot& s, int x, int y, int length, std::uint8_t attr) {
    for (int i = 0; i < length; ++i) EXPECT_EQ(s.attr(x + i, y), attr) << "column " << x + i << " row " << y;
}

void ExpectText(const Snapshot& s, int x, int y, const std::string& text, std::uint8_t attr) {
    EXPECT_EQ(s.text(x, y, static_cast<int>(text.size())), text) << "row " << y;
    ExpectAttr(s, x, y, static_cast<int>(text.size()), attr);
}

void ExpectFrame(const Snapshot& s) {
    EXPECT_EQ(s.code(1, 1), 201);
    EXPECT_EQ(s.code(80, 1), 187);
    EXPECT_EQ(s.code(1, 24), 200);
    EXPECT_EQ(s.code(80, 24), 188);
    for (int x = 2; x <= 79; ++x) {
        if (x >= 26 && x <= 49) continue;
        EXPECT_EQ(s.code(x, 24), 205) << x;
    }
    ExpectText(s, 18, 3, "  C a l v o r i n e   I n s t a l l a t i o n  ", Heading);
    EXPECT_EQ(s.code(26, 24), 181);
    ExpectText(s, 27, 24, "Calvorine Installation", Normal);
    EXPECT_EQ(s.code(49, 24), 198);
    ExpectText(s, 2, 25, "[Esc]", Reverse);
    ExpectText(s, 8, 25, "Exit", Normal);
}

// A box with its title: frame and interior in the reverse colours.
void ExpectBox(const Snapshot& s, int x1, int y1, int x2, int y2, const std::string& title) {
    EXPECT_EQ(s.code(x1, y1), 201) << title;
    EXPECT_EQ(s.code(x2, y2), 188) << title;
    ExpectText(s, x1 + 2, y1 + 1, title, Reverse);
    EXPECT_EQ(s.attr(x2 + 1, y1 + 1), 0x08) << "shadow of " << title;
}

void ExpectMessage(const Snapshot& s, const std::vector<std::string>& lines) {
    for (int i = 0; i < 3; ++i) {
        const std::string line = i < static_cast<int>(lines.size()) ? lines[i] : "";
        EXPECT_EQ(s.text(3, 21 + i, 77), line + std::string(77 - line.size(), ' ')) << "message row " << 21 + i;
        ExpectAttr(s, 3, 21 + i, static_cast<int>(line.size()), Heading);
    }
}

std::string Answer(const Snapshot& s, int row) {
    std::string a = s.text(65, row, 15);
    while (!a.empty() && a.back() == ' ') a.pop_back();
    return a;
}

// --- the main path ----------------------------------------------------------------------------

TEST(Installer, MainPathScreensAndFiles) {
    Machine m(Machine::Options{.realDistribution = true});
    RunResult r = m.Run({"<snap welcome>", "Y", "<snap source>", "<Enter>", "<snap program>", "C", "<snap subdir>",
                         "<Enter>", "<snap acaddrive>", "C", "<snap acaddir>", "Y", "<snap confirm>", "Y",
                         "<snap copy>", "Y", "<snap copied>", "<Enter>", "<snap pgp>", "Y", "<snap lsp>", "Y",
                         "<snap autoexec>", "Y"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;

    // The welcome screen and its question.
    const Snapshot& w = r.snap("welcome");
    ExpectFrame(w);
    ExpectText(w, 3, 4, "Welcome ...", Normal);
    ExpectText(w, 3, 6, "The CVINSTAL program will guide you step by step through the complete", Normal);
    ExpectText(w, 3, 11, " 1) Install all of the necessary Calvorine program files.", Normal);
    ExpectText(w, 3, 16, "    Calvorine program.  The original will be saved as AUTOEXEC.OLD.", Normal);
    ExpectText(w, 3, 18, "You may press [Esc] at any time during the installation procedure to QUIT.", Normal);
    ExpectBox(w, 21, 19, 50, 22, "Type \"Y\" to proceed");
    ExpectText(w, 23, 21, "with the installation:", Normal);
    EXPECT_EQ(w.code(1, 20), 186);  // no divider yet
    EXPECT_TRUE(w.cursorShown);

    // The first question: divider drawn, label, message, box with the current drive.
    const Snapshot& q = r.snap("source");
    ExpectFrame(q);
    EXPECT_EQ(q.code(1, 20), 204);
    for (int x = 2; x <= 79; ++x) EXPECT_EQ(q.code(x, 20), 205) << x;
    EXPECT_EQ(q.code(80, 20), 185);
    ExpectText(q, 17, 5, "Source Drive ..................................", Normal);
    ExpectMessage(q, {"Enter the letter of the drive that contains the \"Calvorine\" disk.", "or Press [Esc] to Quit."});
    ExpectBox(q, 21, 10, 50, 13, "Where is the CALVO disk?");
    ExpectText(q, 23, 12, "A:", Normal);
    EXPECT_TRUE(q.cursorShown);
    EXPECT_EQ(q.text(3, 4, 77), std::string(77, ' '));  // the welcome text is gone

    const Snapshot& p = r.snap("program");
    ExpectText(p, 65, 5, "A:", Heading);
    ExpectText(p, 17, 7, "Calvorine Program Location.....................", Normal);
    ExpectBox(p, 21, 10, 50, 13, "CALVO Installation Drive?");
    ExpectText(p, 23, 12, "A:", Normal);

    const Snapshot& d = r.snap("subdir");
    ExpectMessage(d, {"Enter the Name of the Subdirectory to install the Calvorine files into",
                      "This subdirectory will be created in the Root directory on C:.", "or Press [Esc] to QUIT."});
    ExpectBox(d, 21, 10, 50, 13, "CALVO Subdirectory Name:");
    EXPECT_EQ(d.text(23, 12, 6), "CALVO.");
    EXPECT_EQ(Answer(d, 7), "C:");

    const Snapshot& ad = r.snap("acaddrive");
    EXPECT_EQ(Answer(ad, 7), "C:\\CALVO");
    ExpectText(ad, 17, 9, "AutoCAD Drive .................................", Normal);
    ExpectBox(ad, 21, 10, 50, 13, "What drive is AutoCAD on?");

    const Snapshot& dir = r.snap("acaddir");
    ExpectText(dir, 17, 9, "AutoCAD Directory .............................", Normal);
    ExpectMessage(dir, {"Your AutoCAD files were found in the \\ACAD subdirectory.  If this is correct",
                        "type \"Y\".  Otherwise, type \"N\" and you will be allowed to select the proper",
                        "subdirectory."});
    ExpectBox(dir, 21, 10, 50, 13, "Is AutoCAD located in the");
    ExpectText(dir, 23, 12, "C:\\ACAD subdirectory?", Normal);

    // The summary with every answer; AUTOEXEC.BAT found on C: without a question.
    const Snapshot& c = r.snap("confirm");
    ExpectText(c, 17, 11, "AUTOEXEC.BAT location .........................", Normal);
    const std::pair<int, std::string> answers[] = {{5, "A:"}, {7, "C:\\CALVO"}, {9, "C:ACAD"}, {11, "C:\\"}};
    for (const auto& [row, text] : answers) {
        ExpectText(c, 65, row, text, Heading);
        EXPECT_EQ(c.text(65 + static_cast<int>(text.size()), row, 15 - static_cast<int>(text.size())),
                  std::string(15 - text.size(), ' '));
    }
    ExpectBox(c, 21, 15, 50, 18, "Is the above installation");
    ExpectText(c, 23, 17, "information correct?", Normal);
    ExpectMessage(c, {"If the above information is correct, type \"Y\" to proceed.  Otherwise",
                      "type \"N\" and you will be allowed to re-enter the above information.",
                      "Press [Esc] to CANCEL the installation process."});

    const Snapshot& cp = r.snap("copy");
    EXPECT_EQ(cp.text(17, 5, 20), std::string(20, ' '));  // the work area was cleared
    ExpectMessage(cp, {"Type \"Y\" and the Calvorine program files will be copied from A: to C:",
                       "Type \"N\" to SKIP this procedure.", "Press [Esc] to CANCEL the installation procedure."});
    ExpectBox(cp, 21, 10, 50, 13, "Copy Calvorine files to");
    ExpectText(cp, 23, 12, "Drive C:?", Normal);

    const Snapshot& done = r.snap("copied");
    ExpectText(done, 23, 11, "Press [Enter] to Continue ", Normal);

    ExpectMessage(r.snap("pgp"), {"For Calvorine to run from within the AutoCAD drawing editor, your ACAD.PGP",
                                  "file must be modified.  If the file exists, your original file will be",
                                  "saved as \"ACADPGP.OLD\".  If ACAD.PGP is not found, it will be created."});
    ExpectBox(r.snap("pgp"), 21, 10, 50, 13, "About to modify ACAD.PGP");
    ExpectText(r.snap("pgp"), 23, 12, "Continue?", Normal);
    ExpectBox(r.snap("lsp"), 21, 10, 50, 13, "About to modify ACAD.LSP");
    ExpectMessage(r.snap("autoexec"), {"To allow Calvorine to run from any subdirectory, the PATH command in your",
                                       "AUTOEXEC.BAT file must be modified.  Your original file will be saved",
                                       "as \"AUTOEXEC.OLD\"."});
    ExpectBox(r.snap("autoexec"), 20, 10, 51, 13, "About to change AUTOEXEC.BAT");

    // The end screen, on a screen cleared by setting the video mode again.
    const Snapshot& e = r.snap("exit");
    const std::vector<std::string> end = {
        "The Calvorine installation is now complete.",
        "",
        "Please run the \"CVConfig\" program at this time.",
        "Most of the defaults have been set to the anticipated values.",
        "However, you may wish to modify some of the settings.",
        "",
        "NOTE: You must reboot your computer to allow the modifications",
        "      to your PATH to take effect.",
        "",
        "",
    };
    for (std::size_t i = 0; i < end.size(); ++i) {
        EXPECT_EQ(e.row(static_cast<int>(i) + 1), end[i] + std::string(80 - end[i].size(), ' ')) << i;
        ExpectAttr(e, 1, static_cast<int>(i) + 1, 80, 0x07);
    }
    EXPECT_TRUE(e.cursorShown);
    EXPECT_EQ(r.finalDrive, 'C');
    EXPECT_EQ(r.finalDir('C'), "C:\\CALVO");

    // The files.
    // Files are created under their DOS names.
    for (const std::string& name : ShippedList())
        EXPECT_EQ(m.C("CALVO/" + Upper(name)), ReadFile(DistDir() / name)) << name;
    EXPECT_EQ(m.C("ACAD/CALVO.LSP"), Lsp("CALVO"));
    EXPECT_EQ(m.C("ACAD/CALVO.SCR"), Scr("CALVO"));
    EXPECT_EQ(m.C("ACAD/CALVO.PGP"), Pgp("CALVO"));
    EXPECT_EQ(m.C("CALVO/CALVO.BAT"), Bat("CALVO"));
    EXPECT_EQ(m.C("ACAD/ACAD.PGP"), Cut(Pgp("CALVO")) + UserPgp);
    EXPECT_EQ(m.C("ACAD/ACADPGP.OLD"), UserPgp);
    EXPECT_EQ(m.C("ACAD/ACAD.LSP"), Cut(Lsp("CALVO")) + UserLsp);
    EXPECT_EQ(m.C("ACAD/ACADLSP.OLD"), UserLsp);
    EXPECT_EQ(m.C("AUTOEXEC.BAT"), "ECHO OFF\r\nPATH=C:\\DOS;C:\\CALVO\r\nPROMPT $P$G\r\n");
    EXPECT_EQ(m.C("AUTOEXEC.OLD"), UserAutoexec);
    EXPECT_EQ(m.C("CALVO/CALVO.CFG"), Cfg("C:\\ACAD", 1));
    EXPECT_TRUE(fs::exists(m.c() / "CALVO/CALVO.BAT") &&
                (fs::status(m.c() / "CALVO/CALVO.BAT").permissions() & fs::perms::owner_exec) != fs::perms::none);
    // Nothing of the work is left behind.
    for (const auto& e2 : fs::recursive_directory_iterator(m.c()))
        EXPECT_NE(e2.path().filename().string(), "CVINSTAL.$$$") << e2.path();
}

}  // namespace
