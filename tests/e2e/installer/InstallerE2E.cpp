// CVINSTAL run headless on a fixture machine: drive A: holds the distribution disk (CALVO.FIL
// and the files it lists), drive C: an AutoCAD directory with ACAD.EXE, ACAD.PGP and ACAD.LSP,
// and AUTOEXEC.BAT at its root. The installer starts from A:\. Screens are checked cell by
// cell, the files left behind byte for byte.
#include <gtest/gtest.h>
#include <signal.h>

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
    for (const std::string& l : SplitLines(ReadFile(DistDir() / "CALVO.FIL")))
        if (!l.empty()) names.push_back(l.substr(0, 12));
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
        o.hostCwd = cwd.empty() ? a().string() : cwd.string();
        o.keys = Steps(steps);
        o.env = env;
        o.stopAt = stopAt;
        o.atStop = [](int pid) { kill(-pid, SIGKILL); };
        return RunHeadless(o);
    }

    TempDir disk;
    std::map<std::string, std::string> env;
    std::string drivesSetting;
    fs::path cwd;  // where the installer is started; the root of A: when empty
    std::string stopAt;  // a stop point where the installer is killed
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

// Lines of the end screen from `firstRow` on, each a whole row in the DOS prompt's colours.
void ExpectEndLines(const Snapshot& e, int firstRow, const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int row = firstRow + static_cast<int>(i);
        EXPECT_EQ(e.row(row), lines[i] + std::string(80 - lines[i].size(), ' ')) << "row " << row;
        ExpectAttr(e, 1, row, 80, 0x07);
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
    // The distribution disk is write-protected, as a diskette usually is.
    m.drivesSetting = "A=" + m.a().string() + ":ro;C=" + m.c().string();
    const std::string disk = Tree(m.a());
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
    ExpectEndLines(e, 1, {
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
    });
    EXPECT_TRUE(e.cursorShown);
    EXPECT_EQ(r.finalDrive, 'C');
    EXPECT_EQ(r.finalDir('C'), "C:\\CALVO");

    // The files.
    // The copies keep the host names of the distribution's files (CVConfig.Dat), as the DOS
    // names they are made under are those the files are listed as.
    for (const std::string& name : ShippedList()) {
        EXPECT_EQ(m.C("CALVO/" + name), ReadFile(DistDir() / name)) << name;
        if (name != Upper(name)) { EXPECT_FALSE(m.HasC("CALVO/" + Upper(name))) << name; }
    }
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
    EXPECT_EQ(m.C("CALVO/CALVO.CFG"), CalvoCfg("C:\\ACAD", 1, 0, 1));
    EXPECT_TRUE(fs::exists(m.c() / "CALVO/CALVO.BAT") &&
                (fs::status(m.c() / "CALVO/CALVO.BAT").permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_EQ(Tree(m.a()), disk);
    // Nothing of the work is left behind.
    for (const auto& e2 : fs::recursive_directory_iterator(m.c()))
        EXPECT_NE(e2.path().filename().string(), "CVINSTAL.$$$") << e2.path();
}


// --- abandoning the installation ------------------------------------------------------------

struct AbortCase {
    const char* name;
    std::vector<std::string> steps;
    bool autoexec = true;
};

void ExpectAborted(const RunResult& r) {
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& e = r.snap("exit");
    EXPECT_EQ(e.row(1), std::string(80, ' '));
    EXPECT_EQ(e.text(1, 2, 31), "Calvorine Installation Aborted ");
    for (int row = 3; row <= 25; ++row) EXPECT_EQ(e.row(row), std::string(80, ' ')) << row;
}

TEST(Installer, EscOrNoAtAnyQuestionChangesNothing) {
    const std::vector<std::string> toAcadDir = {"Y", "<Enter>", "C", "<Enter>", "C"};
    const AbortCase cases[] = {
        {"welcome Esc", {"<Esc>"}},
        {"welcome N", {"N"}},
        {"source drive", {"Y", "<Esc>"}},
        {"program drive", {"Y", "<Enter>", "<Esc>"}},
        {"subdirectory", {"Y", "<Enter>", "C", "<Esc>"}},
        {"subdirectory cleared", {"Y", "<Enter>", "C", "<Del><Del><Del><Del><Del><Enter>"}},
        {"AutoCAD drive", {"Y", "<Enter>", "C", "<Enter>", "<Esc>"}},
        {"AutoCAD directory", Then(toAcadDir, {"<Esc>"})},
        {"picker", Then(toAcadDir, {"N", "<Enter>", "<Down>+<Esc>"})},
        {"AUTOEXEC.BAT drive", Then(toAcadDir, {"Y", "<Esc>"}), false},
        {"confirmation", Then(ToConfirm, {"<Esc>"})},
    };
    for (const AbortCase& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m(Machine::Options{.autoexec = c.autoexec});
        m.disk.mkdir("C/ACAD/SUB");
        const std::string before = Tree(m.c());
        RunResult r = m.Run(c.steps);
        ExpectAborted(r);
        EXPECT_EQ(Tree(m.c()), before);
    }
}

TEST(Installer, EscAfterTheConfirmationKeepsWhatWasDoneAndChangesNoMore) {
    {
        // At the copy question: the program directory and the CALVO files are there.
        Machine m;
        RunResult r = m.Run(Then(ToConfirm, {"Y", "<Esc>"}));
        ExpectAborted(r);
        EXPECT_EQ(m.C("ACAD/CALVO.PGP"), Pgp("CALVO"));
        EXPECT_EQ(m.C("CALVO/CALVO.BAT"), Bat("CALVO"));
        EXPECT_FALSE(m.HasC("CALVO/CALVORIN.EXE"));
        EXPECT_EQ(m.C("ACAD/ACAD.PGP"), UserPgp);
        EXPECT_FALSE(m.HasC("CALVO/CALVO.CFG"));
    }
    {
        // At the ACAD.PGP question.
        Machine m;
        RunResult r = m.Run(Then(ToConfirm, {"Y", "N", "<Esc>"}));
        ExpectAborted(r);
        EXPECT_EQ(m.C("ACAD/ACAD.PGP"), UserPgp);
        EXPECT_EQ(m.C("ACAD/ACAD.LSP"), UserLsp);
        EXPECT_EQ(m.C("AUTOEXEC.BAT"), UserAutoexec);
        EXPECT_FALSE(m.HasC("ACAD/ACADPGP.OLD"));
    }
}

// --- the drive questions ----------------------------------------------------------------------

TEST(Installer, DriveQuestionKeysAndUnusableDrives) {
    Machine m;
    m.drivesSetting = "A=" + m.a().string() + ";B=!notready;C=" + m.c().string();
    // Digits and extended keys are ignored (Home's scan code 71 is no "G"); a lower-case
    // letter is taken as upper case.
    RunResult r = m.Run({"Y", "5<Home><F1>b", "<snap notready>", "<Enter>", "x", "<snap invalid>", "<Enter>", "c",
                         "<snap nodisk>", "<Enter>", "<snap again>", "<Enter>", "<snap program>", "<Esc>"});
    ExpectAborted(r);
    const Snapshot& nr = r.snap("notready");
    ExpectBox(nr, 21, 10, 50, 13, "Drive Not Ready");
    ExpectText(nr, 23, 12, "Press [Enter] to Continue ", Normal);
    ExpectBox(r.snap("invalid"), 21, 10, 50, 13, "Invalid Drive");
    const Snapshot& nd = r.snap("nodisk");
    ExpectBox(nd, 21, 10, 50, 13, "ERROR: Installation Disk");
    ExpectText(nd, 23, 12, "is NOT in drive C:", Reverse);
    // The question again, still offering A:; Enter takes it.
    const Snapshot& again = r.snap("again");
    ExpectBox(again, 21, 10, 50, 13, "Where is the CALVO disk?");
    ExpectText(again, 23, 12, "A:", Normal);
    EXPECT_EQ(Answer(again, 5), "");
    const Snapshot& p = r.snap("program");
    ExpectText(p, 65, 5, "A:", Heading);
    // The drive tests left the current drive and directory as they were.
    EXPECT_EQ(r.finalDrive, 'A');
}

TEST(Installer, DistributionInTheStartDirectoryOfTheStartDrive) {
    // Started from A:\DIST with the files there: the drive tests put that directory back, so
    // A:CALVORIN.Exe and A:CALVO.Fil are found in it.
    Machine m;
    m.disk.mkdir("A/DIST");
    for (const char* name : {"CALVO.FIL", "CALVORIN.EXE", "CVCONFIG.EXE", "CVConfig.Dat"})
        fs::rename(m.a() / name, m.a() / "DIST" / name);
    m.cwd = m.a() / "DIST";
    RunResult r = m.Run(Then(ToConfirm, {"<snap confirm>", "Y", "Y", "<Enter>", "N", "N", "N"}));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ExpectText(r.snap("confirm"), 65, 5, "A:", Heading);
    EXPECT_EQ(m.C("CALVO/CALVORIN.EXE"), "browser program");
    EXPECT_EQ(m.C("CALVO/CVConfig.Dat"), "editor items\r\n");
    EXPECT_EQ(r.finalDir('A'), "A:\\DIST");
}

TEST(Installer, AutoexecOnAnotherDrive) {
    Machine m(Machine::Options{.autoexec = false});
    TempDir d, e;
    e.write("AUTOEXEC.BAT", "PATH C:\\DOS\r\n");
    m.drivesSetting = "A=" + m.a().string() + ";C=" + m.c().string() + ";D=" + d.path().string() + ";E=" +
                      e.path().string();
    RunResult r = m.Run(Then(Then({"Y", "<Enter>", "C", "<Enter>", "C", "Y"},
                                  {"<snap boot>", "<Enter>", "<snap missing>", "<Enter>", "d", "<snap missingd>", "<Enter>", "e",
                                   "<snap confirm>"}),
                             {"Y", "N", "N", "N", "Y"}));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& b = r.snap("boot");
    ExpectText(b, 17, 11, "AUTO", Normal);  // the label, partly under the box
    ExpectMessage(b, {"To modify your DOS Path, Calvorine must know what drive the AUTOEXEC.BAT", "file is located on."});
    ExpectBox(b, 21, 10, 50, 13, "Drive AUTOEXEC.BAT is on?");
    ExpectText(b, 23, 12, "C:", Normal);
    // Enter keeps C:, where there is no AUTOEXEC.BAT either.
    const Snapshot& miss = r.snap("missing");
    ExpectBox(miss, 21, 10, 50, 13, "ERROR: AUTOEXEC.BAT");
    ExpectText(miss, 23, 12, "not found on drive C:", Reverse);
    ExpectText(r.snap("missingd"), 23, 12, "not found on drive D:", Reverse);
    ExpectText(r.snap("confirm"), 17, 11, "AUTOEXEC.BAT location .........................", Normal);
    ExpectText(r.snap("confirm"), 65, 11, "E:\\", Heading);
    EXPECT_EQ(ReadFile(e.path() / "AUTOEXEC.BAT"), "PATH=C:\\DOS;C:\\CALVO\r\n");
    EXPECT_EQ(ReadFile(e.path() / "AUTOEXEC.OLD"), "PATH C:\\DOS\r\n");
    EXPECT_FALSE(fs::exists(d.path() / "AUTOEXEC.BAT"));
}

// A read fault in AUTOEXEC.BAT where the next part of the file is read (at the end test after
// a line) stops the installation: the file is never replaced by its first part.
TEST(Installer, AReadFaultInAutoexecLeavesItWhole) {
    Machine m(Machine::Options{.autoexec = false});
    TempDir e;
    std::string batch;
    while (batch.size() < 8192 - 12) batch += "REM " + std::string(6, 'x') + "\r\n";
    batch += std::string(8192 - batch.size() - 2, 'y') + "\r\n";  // a line that ends at the buffer's end
    batch += "PATH C:\\DOS\r\n";
    ASSERT_EQ(batch.find("PATH"), 8192u);
    e.write("AUTOEXEC.BAT", batch);
    m.drivesSetting = "A=" + m.a().string() + ";C=" + m.c().string() + ";E=" + e.path().string() + ":readfail=8192";
    RunResult r = m.Run(Then(Then({"Y", "<Enter>", "C", "<Enter>", "C", "Y"}, {"e"}),
                             {"Y", "N", "N", "N", "Y", "<snap failed>", "<Enter>", "<Enter>", "<Enter>"}));
    EXPECT_EQ(r.exitCode, 161) << r.stderrText;
    ExpectBox(r.snap("failed"), 21, 10, 50, 13, "Device Read Fault");
    EXPECT_EQ(ReadFile(e.path() / "AUTOEXEC.BAT"), batch);
    EXPECT_FALSE(fs::exists(e.path() / "AUTOEXEC.OLD"));
}

// --- the search path --------------------------------------------------------------------------

TEST(Installer, ProgramDirectoryAlreadyInPathLeavesAutoexecAlone) {
    Machine m;
    m.disk.mkdir("C/CALVO");
    m.env["PATH"] = (m.c() / "DOS").string() + ":" + (m.c() / "CALVO").string();
    RunResult r = m.Run(Then(ToConfirm, {"<snap confirm>", "Y", "N", "Y", "Y"}));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& c = r.snap("confirm");
    EXPECT_EQ(c.text(17, 11, 63), std::string(63, ' '));  // no AUTOEXEC.BAT question
    EXPECT_EQ(m.C("AUTOEXEC.BAT"), UserAutoexec);
    EXPECT_FALSE(m.HasC("AUTOEXEC.OLD"));
    EXPECT_EQ(m.C("ACAD/ACAD.LSP"), Cut(Lsp("CALVO")) + UserLsp);
    const Snapshot& e = r.snap("exit");
    EXPECT_EQ(e.text(1, 5, 53), "However, you may wish to modify some of the settings.");
    for (int row = 6; row <= 25; ++row) EXPECT_EQ(e.row(row), std::string(80, ' ')) << row;
}

struct AutoexecCase {
    const char* name;
    std::string before, after;
    bool emptyPath = false;
};

TEST(Installer, AutoexecPathLines) {
    const std::string longLine = "REM " + std::string(300, 'x');
    const AutoexecCase cases[] = {
        {"path lines in any case, SET PATH kept, short lines, a long line, LF line ends",
         "@echo off\r\npath c:\\dos\r\nSET PATH=C:\\X\r\nPAT\r\n\r\nPATH=C:\\OLD\r\nPathfinder\r\n" + longLine +
             "\nLAST",
         "@echo off\r\nPATH=C:\\DOS;C:\\CALVO\r\nSET PATH=C:\\X\r\nPAT\r\n\r\nPATH=C:\\DOS;C:\\CALVO\r\n"
         "PATH=C:\\DOS;C:\\CALVO\r\n" + longLine + "\r\nLAST\r\n"},
        {"an empty file gains one empty line", "", "\r\n"},
        {"no PATH line", "ECHO OFF\r\n", "ECHO OFF\r\n"},
        {"an empty PATH", "PATH C:\\DOS\r\n", "PATH=;C:\\CALVO\r\n", true},
        // CR alone ends a line too: read as one line beginning with PATH, the whole file
        // became the new PATH line.
        {"CR line ends", "PATH C:\\DOS\rECHO OFF\rPROMPT $P$G\r",
         "PATH=C:\\DOS;C:\\CALVO\r\nECHO OFF\r\nPROMPT $P$G\r\n"},
    };
    for (const AutoexecCase& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m(Machine::Options{.autoexec = false});
        m.disk.write("C/AUTOEXEC.BAT", c.before);
        if (c.emptyPath) m.env["PATH"] = "";
        RunResult r = m.Run(Then(ToConfirm, {"Y", "N", "N", "N", "Y"}));
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        EXPECT_EQ(m.C("AUTOEXEC.BAT"), c.after);
        EXPECT_EQ(m.C("AUTOEXEC.OLD"), c.before);
    }
}

TEST(Installer, ReadOnlyAutoexecAndBackupAreReplaced) {
    Machine m;
    m.disk.write("C/AUTOEXEC.OLD", "an earlier backup\r\n");
    for (const char* name : {"AUTOEXEC.BAT", "AUTOEXEC.OLD"})
        fs::permissions(m.c() / name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    RunResult r = m.Run(Then(ToConfirm, {"Y", "N", "N", "N", "Y"}));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(m.C("AUTOEXEC.BAT"), "ECHO OFF\r\nPATH=C:\\DOS;C:\\CALVO\r\nPROMPT $P$G\r\n");
    EXPECT_EQ(m.C("AUTOEXEC.OLD"), UserAutoexec);
    // The backup is the old file with the archive attribute only, as its rename left it.
    EXPECT_NE((fs::status(m.c() / "AUTOEXEC.OLD").permissions() & fs::perms::owner_write), fs::perms::none);
}

TEST(Installer, AutoexecKeepsAPathLongerThanSeventyNineCharacters) {
    Machine m;
    std::string hostPath, dosPath;
    for (int i = 1; i <= 9; ++i) {
        const std::string name = "DIR" + std::to_string(10000 + i);
        m.disk.mkdir("C/" + name);
        hostPath += (hostPath.empty() ? "" : ":") + (m.c() / name).string();
        dosPath += (dosPath.empty() ? "" : ";") + ("C:\\" + name);
    }
    ASSERT_GT(dosPath.size(), 79u);
    m.env["PATH"] = hostPath;
    RunResult r = m.Run(Then(ToConfirm, {"Y", "N", "N", "N", "Y"}));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(m.C("AUTOEXEC.BAT"), "ECHO OFF\r\nPATH=" + dosPath + ";C:\\CALVO\r\nPROMPT $P$G\r\n");
}

// --- ACAD.PGP and ACAD.LSP --------------------------------------------------------------------

TEST(Installer, WithoutAcadPgpAndAcadLspTheyAreCopiesOfTheCalvoFiles) {
    Machine m(Machine::Options{.acadPgp = false, .acadLsp = false});
    RunResult r = m.Run(Then(ToConfirm, {"Y", "N", "Y", "Y", "<Esc>"}));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(m.C("ACAD/ACAD.PGP"), Pgp("CALVO"));  // with the closing ESC byte
    EXPECT_EQ(m.C("ACAD/ACAD.LSP"), Lsp("CALVO"));
    EXPECT_FALSE(m.HasC("ACAD/ACADPGP.OLD"));
    EXPECT_FALSE(m.HasC("ACAD/ACADLSP.OLD"));
    // Esc at the AUTOEXEC.BAT question skips that change only.
    EXPECT_EQ(m.C("AUTOEXEC.BAT"), UserAutoexec);
    EXPECT_FALSE(m.HasC("AUTOEXEC.OLD"));
    EXPECT_EQ(m.C("CALVO/CALVO.CFG"), CalvoCfg("C:\\ACAD", 1, 0, 1));
    EXPECT_EQ(r.snap("exit").text(1, 1, 43), "The Calvorine installation is now complete.");
}

TEST(Installer, LargeUserFilesAreCopiedWholeAfterTheCalvoLines) {
    Machine m;
    std::string pgp, lsp;
    for (int i = 0; pgp.size() < 60000; ++i) pgp += "CMD" + std::to_string(i) + ",PROG,1000,,0\r\n";
    pgp.resize(60000);  // two full blocks
    for (int i = 0; lsp.size() < 30001; ++i) lsp += "(setq v" + std::to_string(i) + " 1)\r\n";
    lsp.resize(30001);  // one byte past a block
    m.disk.write("C/ACAD/ACAD.PGP", pgp);
    m.disk.write("C/ACAD/ACAD.LSP", lsp);
    RunResult r = m.Run(Then(ToConfirm, {"Y", "N", "Y", "Y", "N"}));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(m.C("ACAD/ACAD.PGP"), Cut(Pgp("CALVO")) + pgp);
    EXPECT_EQ(m.C("ACAD/ACAD.LSP"), Cut(Lsp("CALVO")) + lsp);
    EXPECT_EQ(m.C("ACAD/ACADPGP.OLD"), pgp);
    EXPECT_EQ(m.C("ACAD/ACADLSP.OLD"), lsp);
}

// ACAD.PGP and ACAD.LSP hold the CALVO lines once, in front of the user's files, which are
// their backups.
void ExpectAcadFilesOnceWithTheirBackups(const Machine& m) {
    EXPECT_EQ(m.C("ACAD/ACAD.PGP"), Cut(Pgp("CALVO")) + UserPgp);
    EXPECT_EQ(m.C("ACAD/ACADPGP.OLD"), UserPgp);
    EXPECT_EQ(m.C("ACAD/ACAD.LSP"), Cut(Lsp("CALVO")) + UserLsp);
    EXPECT_EQ(m.C("ACAD/ACADLSP.OLD"), UserLsp);
}

TEST(Installer, SecondInstallationHoldsTheCalvoLinesOnce) {
    Machine m;
    // A read-only ACAD.PGP: its backup keeps the attribute.
    fs::permissions(m.c() / "ACAD/ACAD.PGP", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    RunResult first = m.Run(Then(ToConfirm, AllYes));
    ASSERT_EQ(first.exitCode, 0) << first.stderrText;
    EXPECT_EQ((fs::status(m.c() / "ACAD/ACADPGP.OLD").permissions() & fs::perms::owner_write), fs::perms::none);
    EXPECT_NE((fs::status(m.c() / "ACAD/ACAD.PGP").permissions() & fs::perms::owner_write), fs::perms::none);

    RunResult second = m.Run(Then(ToConfirm, AllYes));
    ASSERT_EQ(second.exitCode, 0) << second.stderrText;
    ExpectAcadFilesOnceWithTheirBackups(m);
    // The PATH of the environment has not changed (no reboot): the line is written again.
    EXPECT_EQ(m.C("AUTOEXEC.BAT"), "ECHO OFF\r\nPATH=C:\\DOS;C:\\CALVO\r\nPROMPT $P$G\r\n");
    EXPECT_EQ(m.C("CALVO/CALVO.CFG"), CalvoCfg("C:\\ACAD", 1, 0, 1));
    EXPECT_EQ(m.C("CALVO/CALVORIN.EXE"), "browser program");
    EXPECT_EQ(m.C("CALVO/CVCONFIG.EXE"), "editor program");  // the rest of its line ignored
    EXPECT_EQ(m.C("CALVO/CVConfig.Dat"), "editor items\r\n");
}

TEST(Installer, ProtectedAcadLspIsLeftAlone) {
    Machine m;
    const std::string compiled = std::string("AutoCAD PROTECTED LISP file\r\n\x1A\x01\x02\xFF", 33);
    const fs::path lsp = m.disk.write("C/ACAD/ACAD.LSP", compiled);
    // Read-only: the check reads it as it is, and nothing is written to it.
    fs::permissions(lsp, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    struct stat was{};
    ASSERT_EQ(stat(lsp.c_str(), &was), 0);
    RunResult r = m.Run(Then(ToConfirm, {"Y", "N", "Y", "<snap autoexec>", "Y"}));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    struct stat is{};
    ASSERT_EQ(stat(lsp.c_str(), &is), 0);
    EXPECT_EQ(is.st_ctim.tv_nsec, was.st_ctim.tv_nsec);
    EXPECT_EQ(is.st_mode, was.st_mode);
    // No ACAD.LSP question: the next one is AUTOEXEC.BAT's.
    ExpectBox(r.snap("autoexec"), 20, 10, 51, 13, "About to change AUTOEXEC.BAT");
    EXPECT_EQ(m.C("ACAD/ACAD.LSP"), compiled);
    EXPECT_FALSE(m.HasC("ACAD/ACADLSP.OLD"));
    EXPECT_EQ(m.C("ACAD/ACAD.PGP"), Cut(Pgp("CALVO")) + UserPgp);
    ExpectEndLines(r.snap("exit"), 10, {
        "** IMPORTANT **",
        "NOTE: The ACAD.LSP file located in your AutoCAD subdirectory is stored",
        "      in a protected format and can not be modified.  Refer to the ",
        "      README.NOW file located on the Calvorine diskette for information",
        "      on what actions to take.",
        "",
    });
}

// --- the first CALVO.CFG ----------------------------------------------------------------------

struct DateCase {
    std::time_t when;
    std::uint8_t dot;
    const char* name;
};

TEST(Installer, DotCommandsFromTheDateOfAcadExe) {
    const DateCase cases[] = {
        {At(1987, 9, 3, 23, 27, 58), 0, "two seconds before"},
        {At(1987, 9, 3, 23, 28, 0), 1, "exactly then"},
        {At(1987, 9, 3, 23, 28, 1), 1, "within the same two seconds"},
        {At(1987, 9, 3, 23, 28, 2), 1, "two seconds after"},
        {At(1987, 9, 2, 23, 59, 58), 0, "the day before, later in the day"},
        {At(1987, 9, 4, 0, 0, 0), 1, "the day after, earlier in the day"},
        {At(1975, 1, 1, 0, 0, 0), 0, "before 1980"},
        {At(2020, 5, 17, 8, 0, 0), 1, "a recent release"},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m(Machine::Options{.acadExeTime = c.when});
        RunResult r = m.Run(Then(ToConfirm, {"Y", "N", "N", "N", "N"}));
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        EXPECT_EQ(m.C("CALVO/CALVO.CFG"), CalvoCfg("C:\\ACAD", 1, 0, c.dot));
        // "N" at the copy question: the program directory and the CALVO files all the same.
        EXPECT_EQ(m.C("CALVO/CALVO.BAT"), Bat("CALVO"));
        EXPECT_EQ(m.C("ACAD/CALVO.LSP"), Lsp("CALVO"));
        EXPECT_EQ(m.C("ACAD/CALVO.SCR"), Scr("CALVO"));
        EXPECT_FALSE(m.HasC("CALVO/CALVORIN.EXE"));
        // "N" at the ACAD.PGP and ACAD.LSP questions.
        EXPECT_EQ(m.C("ACAD/ACAD.PGP"), UserPgp);
        EXPECT_EQ(m.C("ACAD/ACAD.LSP"), UserLsp);
        EXPECT_FALSE(m.HasC("ACAD/ACADPGP.OLD"));
    }
}

// --- the program files ------------------------------------------------------------------------

TEST(Installer, OtherDirectoryNameAndAFailedCopyThatTheListGoesOnAfter) {
    Machine m;
    m.disk.write("A/CALVO.FIL", "MISSING.EXE\r\nCALVORIN.EXE\r\n");
    RunResult r = m.Run({"Y", "<Enter>", "C", "<Del><Del><Del><Del><Del>tools<Enter>", "C", "Y", "<snap confirm>",
                         "Y", "Y", "<snap missing>", "<Enter>", "<Enter>", "Y", "Y", "Y"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ExpectText(r.snap("confirm"), 65, 7, "C:\\TOOLS", Heading);
    ExpectBox(r.snap("missing"), 21, 10, 50, 13, "File Not Found");
    EXPECT_EQ(m.C("TOOLS/CALVORIN.EXE"), "browser program");
    EXPECT_EQ(m.C("TOOLS/CALVO.BAT"), Bat("TOOLS"));
    EXPECT_EQ(m.C("ACAD/CALVO.LSP"), Lsp("TOOLS"));
    EXPECT_EQ(m.C("ACAD/CALVO.SCR"), Scr("TOOLS"));
    EXPECT_EQ(m.C("ACAD/ACAD.PGP"), Cut(Pgp("TOOLS")) + UserPgp);
    EXPECT_EQ(m.C("AUTOEXEC.BAT"), "ECHO OFF\r\nPATH=C:\\DOS;C:\\TOOLS\r\nPROMPT $P$G\r\n");
    EXPECT_EQ(m.C("TOOLS/CALVO.CFG"), CalvoCfg("C:\\ACAD", 1, 0, 1));
    EXPECT_EQ(r.finalDir('C'), "C:\\TOOLS");
}

TEST(Installer, MissingFileListIsReportedAndTheInstallationGoesOn) {
    Machine m;
    fs::remove(m.a() / "CALVO.FIL");
    RunResult r = m.Run(Then(ToConfirm, {"Y", "Y", "<snap nolist>", "<Enter>", "<snap continue>", "<Enter>", "Y",
                                         "Y", "Y"}));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& n = r.snap("nolist");
    ExpectBox(n, 21, 10, 50, 13, "CALVO.FIL Not Found");
    ExpectText(n, 23, 12, "Can't copy CALVO files", Reverse);
    ExpectText(r.snap("continue"), 23, 11, "Press [Enter] to Continue ", Normal);
    EXPECT_FALSE(m.HasC("CALVO/CALVORIN.EXE"));
    EXPECT_EQ(m.C("ACAD/ACAD.PGP"), Cut(Pgp("CALVO")) + UserPgp);
    EXPECT_EQ(m.C("CALVO/CALVO.CFG"), CalvoCfg("C:\\ACAD", 1, 0, 1));
}

// A distribution disk that cannot be read stops the installation with the DOS error number,
// at the file that failed, whatever it is: the list, a program file, the list again after a
// program file. Nothing after that point is done, and no end screen claims success.
TEST(Installer, AReadFailureOnTheDistributionDiskStopsTheInstallation) {
    const std::string list = "CALVORIN.EXE\r\nCVCONFIG.EXE  the editor\r\nCVConfig.Dat\r\n";
    // A list longer than the layer's 8192-byte text buffer: its second part is read after
    // the first program file was copied.
    const std::string longList = "CALVORIN.EXE\r\nCVCONFIG.EXE" + std::string(8300, ' ') + "\r\nCVConfig.Dat\r\n";
    const std::size_t firstFile = std::string("browser program").size();
    struct Case {
        const char* name;
        std::string list;
        std::string fault;
        bool firstCopied;
    } cases[] = {
        {"the whole disk", list, ":readfail", false},
        {"the second program file", list, ":readfail=" + std::to_string(list.size() + firstFile), true},
        {"the list after the first file", longList, ":readfail=" + std::to_string(8192 + firstFile), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Machine m;
        m.disk.write("A/CALVO.FIL", k.list);
        m.drivesSetting = "A=" + m.a().string() + k.fault + ";C=" + m.c().string();
        RunResult r = m.Run(Then(ToConfirm, {"Y", "Y", "<snap failed>", "<Enter>", "<Enter>", "<Enter>"}));
        EXPECT_EQ(r.exitCode, 161) << r.stderrText;
        ExpectBox(r.snap("failed"), 21, 10, 50, 13, "Device Read Fault");
        EXPECT_NE(r.stderrText.find("could not be read; the installation stopped"), std::string::npos) << r.stderrText;
        const Snapshot& e = r.snap("exit");
        for (int row = 1; row <= 25; ++row)
            EXPECT_EQ(e.row(row).find("installation is now complete"), std::string::npos) << e.row(row);
        EXPECT_EQ(m.HasC("CALVO/CALVORIN.EXE"), k.firstCopied);
        EXPECT_FALSE(m.HasC("CALVO/CVConfig.Dat"));
        // The steps after the copy never ran.
        EXPECT_EQ(m.C("ACAD/ACAD.PGP"), UserPgp);
        EXPECT_FALSE(m.HasC("CALVO/CALVO.CFG"));
    }
}

TEST(Installer, ShippedFileListNamesFilesOfTheDistribution) {
    const std::vector<std::string> names = ShippedList();
    std::set<std::string> listed;
    for (const std::string& n : names) {
        EXPECT_TRUE(fs::is_regular_file(DistDir() / n)) << n;
        EXPECT_LE(n.size(), 12u);
        listed.insert(Upper(n));
    }
    for (const char* program : {"CALVORIN.EXE", "CVCONFIG.EXE", "SKIMMO.EXE", "CVCONFIG.DAT", "CALVOHLP.DAT",
                                "CALVOHLP.TXT"})
        EXPECT_TRUE(listed.count(program)) << program;
    EXPECT_FALSE(listed.count("CVINSTAL.EXE"));
}

// --- failures on disk -------------------------------------------------------------------------

TEST(Installer, WriteProtectedAutoCadDriveStopsWithNothingChanged) {
    Machine m;
    TempDir d;
    d.write("ACAD/ACAD.EXE", "AutoCAD");
    d.write("ACAD/ACAD.PGP", UserPgp);
    d.write("ACAD/ACAD.LSP", UserLsp);
    m.drivesSetting = "A=" + m.a().string() + ";C=" + m.c().string() + ";D=" + d.path().string() + ":ro";
    const std::string before = Tree(d.path());
    RunResult r = m.Run({"Y", "<Enter>", "C", "<Enter>", "D", "Y", "Y", "<snap failed>", "<Enter>"});
    EXPECT_EQ(r.exitCode, 150);
    ExpectBox(r.snap("failed"), 21, 10, 50, 13, "Disk is Write Protected");
    EXPECT_NE(r.stderrText.find("150"), std::string::npos) << r.stderrText;
    EXPECT_NE(r.stderrText.find("D:\\ACAD\\CALVO.LSP"), std::string::npos) << r.stderrText;
    EXPECT_EQ(Tree(d.path()), before);
    EXPECT_EQ(m.C("AUTOEXEC.BAT"), UserAutoexec);
}

TEST(Installer, FullDiskWhileMergingLeavesAcadPgpAsItWas) {
    Machine m;
    // Room for the four CALVO files, not for the new ACAD.PGP.
    m.drivesSetting = "A=" + m.a().string() + ";C=" + m.c().string() + ":full=" +
                      std::to_string(Lsp("CALVO").size() + Scr("CALVO").size() + Pgp("CALVO").size() +
                                     Bat("CALVO").size() + 100);
    RunResult r = m.Run(Then(ToConfirm, {"Y", "N", "Y", "<snap failed>", "<Enter>"}));
    EXPECT_EQ(r.exitCode, 101);
    ExpectBox(r.snap("failed"), 21, 10, 50, 13, "Disk Write Error ");
    EXPECT_EQ(m.C("ACAD/ACAD.PGP"), UserPgp);
    EXPECT_FALSE(m.HasC("ACAD/ACADPGP.OLD"));
    EXPECT_FALSE(m.HasC("ACAD/CVINSTAL.$$$"));
    EXPECT_EQ(m.C("ACAD/ACAD.LSP"), UserLsp);
}

TEST(Installer, KilledAnywhereEveryFileIsOldOrNewAndARunAfterCompletes) {
    const std::string newAutoexec = "ECHO OFF\r\nPATH=C:\\DOS;C:\\CALVO\r\nPROMPT $P$G\r\n";
    auto oneOf = [](const std::string& file, const std::string& a, const std::string& b) {
        return file == a || file == b;
    };
    std::vector<std::string> points;
    for (int n = 1; n <= 12; ++n)
        for (const char* p : {"close", "commit", "rename", "backup"}) points.push_back(p + (":" + std::to_string(n)));
    for (const std::string& point : points) {
        SCOPED_TRACE(point);
        Machine m;
        m.stopAt = point;
        m.Run(Then(ToConfirm, AllYes));
        EXPECT_TRUE(oneOf(m.C("ACAD/ACAD.PGP"), UserPgp, Cut(Pgp("CALVO")) + UserPgp));
        EXPECT_TRUE(oneOf(m.C("ACAD/ACAD.LSP"), UserLsp, Cut(Lsp("CALVO")) + UserLsp));
        EXPECT_TRUE(oneOf(m.C("AUTOEXEC.BAT"), UserAutoexec, newAutoexec));
        for (const char* backup : {"ACAD/ACADPGP.OLD", "ACAD/ACADLSP.OLD", "AUTOEXEC.OLD"}) {
            if (m.HasC(backup)) {
                EXPECT_TRUE(oneOf(m.C(backup), UserPgp, UserLsp) || m.C(backup) == UserAutoexec) << backup;
            }
        }
        EXPECT_FALSE(m.HasC("ACAD/CVINSTAL.$$$"));
        EXPECT_FALSE(m.HasC("CVINSTAL.$$$"));

        m.stopAt.clear();
        RunResult again = m.Run(Then(ToConfirm, AllYes));
        ASSERT_EQ(again.exitCode, 0) << again.stderrText;
        ExpectAcadFilesOnceWithTheirBackups(m);
        EXPECT_EQ(m.C("AUTOEXEC.BAT"), newAutoexec);
        // AUTOEXEC.OLD is the file the second run found (the new one, when the first run got
        // as far as that).
        EXPECT_TRUE(oneOf(m.C("AUTOEXEC.OLD"), UserAutoexec, newAutoexec));
        EXPECT_EQ(m.C("CALVO/CALVO.CFG"), CalvoCfg("C:\\ACAD", 1, 0, 1));
    }
}

// Two installations at once: A stops at its Nth write while B runs to its end, then A goes on.
// A user's file is held from its read to its replacement, so whichever of the two changes it
// second builds on the other's finished result (its CALVO lines once, the backup the user's
// own file) or stops ("Is in Use") and leaves it as the other made it; no hidden name stays.
TEST(Installer, TwoInstallationsAtOnceHoldTheCalvoLinesOnceAndTheUsersFilesAsBackups) {
    int inUse = 0;
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE("A stopped at write:" + std::to_string(n));
        Machine m;
        RunResult b;
        RunOptions o;
        o.program = "CVINSTAL.EXE";
        o.drivesSetting = "A=" + m.a().string() + ";C=" + m.c().string();
        o.hostCwd = m.a().string();
        o.keys = Steps(Then(ToConfirm, AllYes));
        o.env = m.env;
        o.stopAt = "write:" + std::to_string(n);
        o.atStop = [&](int pid) {
            b = m.Run(Then(Then(ToConfirm, AllYes), {"<Enter>", "<Enter>"}));
            kill(pid, SIGCONT);
        };
        RunResult a = RunHeadless(o);
        ASSERT_TRUE(a.stopped);
        EXPECT_TRUE(a.exitCode == 0 || a.exitCode == 32) << a.stderrText;
        EXPECT_TRUE(b.exitCode == 0 || b.exitCode == 32) << b.stderrText;
        EXPECT_TRUE(a.exitCode == 0 || b.exitCode == 0) << "neither installation finished";
        for (const RunResult* r : {&a, &b})
            if (r->exitCode == 32) {
                ++inUse;
                EXPECT_NE(r->stderrText.find("is being changed by another installation"), std::string::npos);
            }
        ExpectAcadFilesOnceWithTheirBackups(m);
        for (const fs::path& dir : {m.c(), m.c() / "ACAD"})
            for (const std::string& name : HostNames(dir)) EXPECT_NE(name[0], '.') << dir / name;
    }
    EXPECT_GT(inUse, 0) << "no schedule had B find a file held";
}

TEST(Installer, FullBootDriveLeavesAutoexecAsItWas) {
    Machine m(Machine::Options{.autoexec = false});
    TempDir e;
    e.write("AUTOEXEC.BAT", UserAutoexec);
    e.write("AUTOEXEC.OLD", "an earlier backup\r\n");
    m.drivesSetting = "A=" + m.a().string() + ";C=" + m.c().string() + ";E=" + e.path().string() + ":full=20";
    RunResult r = m.Run(Then({"Y", "<Enter>", "C", "<Enter>", "C", "Y", "e"}, {"Y", "N", "N", "N", "Y", "<Enter>"}));
    EXPECT_EQ(r.exitCode, 101) << r.stderrText;
    EXPECT_EQ(ReadFile(e.path() / "AUTOEXEC.BAT"), UserAutoexec);
    EXPECT_EQ(ReadFile(e.path() / "AUTOEXEC.OLD"), "an earlier backup\r\n");
    EXPECT_FALSE(fs::exists(e.path() / "CVINSTAL.$$$"));
    EXPECT_FALSE(m.HasC("CALVO/CALVO.CFG"));  // the installation stopped there
}


// --- the AutoCAD directory picker -------------------------------------------------------------

// Root of C: AB ACAD ACE ACORN BETA D01..D20 DOS LONGNAME.EXT R10, with ACAD.EXE in \ACAD and
// in \R10\ACAD: entries 1 (the root) to 29.
class PickerMachine : public Machine {
public:
    PickerMachine() {
        for (const char* d : {"AB", "ACE", "ACORN", "BETA", "LONGNAME.EXT", "R10/ACAD"}) disk.mkdir(std::string("C/") + d);
        for (int i = 1; i <= 20; ++i) disk.mkdir("C/D" + std::string(i < 10 ? "0" : "") + std::to_string(i));
        disk.write("C/R10/ACAD/ACAD.EXE", "AutoCAD");
        disk.write("C/ACAD/README.TXT", "a file is no directory");
    }
};

// Answering "N" to "Is AutoCAD located in the C:\ACAD subdirectory?" and any key to the
// message that ACAD.EXE is not in C:\ opens the picker at the root.
const std::vector<std::string> ToPicker = {"Y", "<Enter>", "C", "<Enter>", "C", "N", "<snap notfound>", "<Enter>"};

std::string ListRow(const Snapshot& s, int row) { return s.text(3, row, 13); }

// A list line as drawn: the tree character, the name, blanks to the window's edge.
std::string Line(const std::string& tree, const std::string& name) {
    std::string l = tree + name;
    const std::size_t cells = (tree.empty() ? 0 : 1) + name.size();
    return l + std::string(13 - cells, ' ');
}

std::vector<std::string> RootEntries() {
    std::vector<std::string> e = {"", "\\", "AB", "ACAD", "ACE", "ACORN", "BETA"};
    for (int i = 1; i <= 20; ++i) e.push_back("D" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    e.push_back("DOS");
    e.push_back("LONGNAME.EXT");
    e.push_back("R10");
    return e;  // e[k] is entry k
}

// The list rows 4..19 show entries first..first+15; `highlighted` is in the reverse colours.
void ExpectRootList(const Snapshot& s, int first, int highlighted) {
    const auto e = RootEntries();
    for (int r = 0; r < 16; ++r) {
        const int k = first + r;
        const std::string want = k == 1 ? Line("", "\\ (Root)") : Line(k == 29 ? "└" : "├", e[k]);
        EXPECT_EQ(ListRow(s, 4 + r), want) << "row " << 4 + r;
        ExpectAttr(s, 3, 4 + r, 13, k == highlighted ? Reverse : Normal);
    }
}

TEST(Installer, PickerScreenScrollingAndEnds) {
    PickerMachine m;
    std::string ups;
    for (int i = 0; i < 16; ++i) ups += "<Up>";
    std::string downs;
    for (int i = 0; i < 27; ++i) downs += "<Down>";
    RunResult r = m.Run(Then(ToPicker, {"-+", "<snap start>", "<End>", "<snap end>", ups, "<snap up>", "<Home>",
                                        "<snap home>", downs, "<snap long>", "<Esc>"}));
    ExpectAborted(r);

    const Snapshot& nf = r.snap("notfound");
    ExpectBox(nf, 21, 10, 50, 13, "\"ACAD.EXE\" not found");
    ExpectText(nf, 23, 12, "in C:\\", Reverse);
    ExpectText(nf, 17, 9, "AutoCAD Directory .............................", Normal);
    ExpectMessage(nf, {"Calvorine must know what directory your AutoCAD files are located in.",
                       "If \"ACAD.EXE\" is not found, Installation can't continue."});

    // "-" at the root and "+" on entry 1 do nothing.
    const Snapshot& s = r.snap("start");
    EXPECT_EQ(s.code(21, 5), 201);
    EXPECT_EQ(s.code(61, 14), 188);
    ExpectText(s, 3, 3, "Drive = C:", Normal);
    ExpectText(s, 27, 6, " Select your ACAD Directory ", Normal);
    const char* keys[] = {"   [Up] : Scroll Up", "   [Dn] : Scroll Down", "[Enter] : Select directory",
                          "    [+] : Change to Directory", "    [-] : Change to Parent Directory"};
    for (int i = 0; i < 5; ++i) ExpectText(s, 23, 8 + i, keys[i], Reverse);
    ExpectRootList(s, 1, 1);
    EXPECT_EQ(s.code(3, 5), 195);
    EXPECT_FALSE(s.cursorShown);

    // End: the last 16 entries, the last one on row 16; a 12-character name fills its row.
    ExpectRootList(r.snap("end"), 14, 29);
    EXPECT_EQ(r.snap("end").code(3, 19), 192);
    // Up to the top row, then one more scrolls the list down by one line.
    ExpectRootList(r.snap("up"), 13, 13);
    ExpectRootList(r.snap("home"), 1, 1);
    // Down past the bottom row scrolls up one line at a time; the 12-character name drawn on
    // the last row does not scroll the list.
    ExpectRootList(r.snap("long"), 13, 28);
    // The rest of the screen is as the caller drew it.
    ExpectText(r.snap("long"), 17, 5, "Sour", Normal);
    ExpectText(r.snap("long"), 65, 5, "A:", Heading);
    EXPECT_EQ(r.snap("long").code(3, 1), 205);
}

TEST(Installer, PickerPrefixSearchLevelsAndTheSecondPass) {
    PickerMachine m;
    RunResult r = m.Run(Then(ToPicker, {"a", "<snap a>", "c", "<snap ac>", "E", "<snap ace>", "Z", "<snap z>", "\\",
                                        "<snap backslash>", "R+", "<snap r10>", "A\\", "<snap sub>", "+-",
                                        "<snap parent>", "<Enter>", "<snap confirm>", "N", "<Enter>", "<Enter>",
                                        "<Enter>", "<Enter>", "<snap confirm2>", "Y", "N", "Y", "N", "N"}));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    auto prefixShown = [](const Snapshot& s, const std::string& prefix) {
        ExpectText(s, 3, 1, prefix, Reverse);
        for (int x = 3 + static_cast<int>(prefix.size()); x <= 15; ++x) {
            EXPECT_EQ(s.code(x, 1), 205) << x;
            EXPECT_EQ(s.attr(x, 1), Normal) << x;
        }
        EXPECT_EQ(s.code(16, 1), 205);
    };
    ExpectRootList(r.snap("a"), 1, 2);
    prefixShown(r.snap("a"), "A");
    ExpectRootList(r.snap("ac"), 1, 3);  // the first name beginning with AC
    prefixShown(r.snap("ac"), "AC");
    ExpectRootList(r.snap("ace"), 1, 4);
    // No name begins with ACEZ or with Z: the highlight stays, the prefix is cleared.
    ExpectRootList(r.snap("z"), 1, 4);
    prefixShown(r.snap("z"), "");
    // "\" at the root: entry 1, and the prefix is cleared.
    ExpectRootList(r.snap("backslash"), 1, 1);
    prefixShown(r.snap("backslash"), "");

    const Snapshot& r10 = r.snap("r10");
    EXPECT_EQ(ListRow(r10, 4), Line("", "R10"));
    ExpectAttr(r10, 3, 4, 13, Reverse);
    EXPECT_EQ(ListRow(r10, 5), Line("└", "ACAD"));
    EXPECT_EQ(ListRow(r10, 6), std::string(13, ' '));
    // Elsewhere "\" only clears the prefix.
    const Snapshot& sub = r.snap("sub");
    ExpectAttr(sub, 3, 5, 13, Reverse);
    prefixShown(sub, "");
    // Up from \R10\ACAD\: \R10\ with ACAD highlighted.
    const Snapshot& parent = r.snap("parent");
    EXPECT_EQ(ListRow(parent, 4), Line("", "R10"));
    EXPECT_EQ(ListRow(parent, 5), Line("└", "ACAD"));
    ExpectAttr(parent, 3, 4, 13, Normal);
    ExpectAttr(parent, 3, 5, 13, Reverse);

    ExpectText(r.snap("confirm"), 65, 9, "C:ACAD", Heading);
    // The second pass asks nothing about the directory: ACAD.EXE is where it was picked.
    ExpectText(r.snap("confirm2"), 65, 9, "C:ACAD", Heading);
    ExpectBox(r.snap("confirm2"), 21, 15, 50, 18, "Is the above installation");
    EXPECT_EQ(m.C("CALVO/CALVO.CFG"), CalvoCfg("C:\\R10\\ACAD", 1, 0, 0x01));
    EXPECT_EQ(m.C("R10/ACAD/CALVO.LSP"), Lsp("CALVO"));
    EXPECT_EQ(m.C("R10/ACAD/ACAD.PGP"), Pgp("CALVO"));
    EXPECT_EQ(m.C("ACAD/ACAD.PGP"), UserPgp);
}

TEST(Installer, PickerLineOfATwelveCharacterDirectoryLeavesNothingOfTheLineBefore) {
    // End puts "├SUBDIR05.ABC" (13 cells) on the top row; Home draws the listed directory,
    // LONGNAME.EXT (12 cells, no tree character), on that row again.
    PickerMachine m;
    for (int i = 1; i <= 20; ++i)
        m.disk.mkdir("C/LONGNAME.EXT/SUBDIR" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".ABC");
    RunResult r = m.Run(Then(ToPicker, {"L+", "<End>", "<snap end>", "<Home>", "<snap home>", "<Esc>"}));
    ExpectAborted(r);
    EXPECT_EQ(ListRow(r.snap("end"), 4), Line("├", "SUBDIR05.ABC"));
    const Snapshot& h = r.snap("home");
    EXPECT_EQ(ListRow(h, 4), Line("", "LONGNAME.EXT"));
    ExpectAttr(h, 3, 4, 13, Reverse);
    EXPECT_EQ(ListRow(h, 5), Line("├", "SUBDIR01.ABC"));
}

TEST(Installer, PickedDirectoryWithoutAcadExeAsksForTheDriveAgain) {
    PickerMachine m;
    RunResult r = m.Run(Then(ToPicker, {"<Enter>", "<snap missed>", "<Enter>", "<snap drive>", "<Enter>",
                                        "<snap message>", "<Enter>", "<snap picker>", "<Esc>"}));
    ExpectAborted(r);
    ExpectBox(r.snap("missed"), 21, 10, 50, 13, "\"ACAD.EXE\" not found");
    ExpectText(r.snap("missed"), 23, 12, "in C:\\", Reverse);
    const Snapshot& d = r.snap("drive");
    ExpectText(d, 17, 9, "AutoCAD Drive .................................", Normal);
    ExpectBox(d, 21, 10, 50, 13, "What drive is AutoCAD on?");
    ExpectBox(r.snap("message"), 21, 10, 50, 13, "\"ACAD.EXE\" not found");
    ExpectRootList(r.snap("picker"), 1, 1);
}

TEST(Installer, PickerListsAtMostThreeHundredSubdirectories) {
    for (int count : {300, 301}) {
        SCOPED_TRACE(count);
        Machine m;
        for (int i = 1; i <= count; ++i) {
            std::string n = std::to_string(i);
            m.disk.mkdir("C/BIG/D" + std::string(3 - n.size(), '0') + n);
        }
        RunResult r = m.Run(Then({"Y", "<Enter>", "C", "<Enter>", "C", "N", "<Enter>"},
                                 {"B+", "<snap limit>", "<Enter>", "<snap listed>", "<End>", "<snap end>", "<Esc>"}));
        ExpectAborted(r);
        ExpectBox(r.snap("limit"), 21, 10, 50, 13, "Max # of DIRs = 300");
        const Snapshot& l = r.snap("listed");
        EXPECT_EQ(ListRow(l, 4), Line("", "BIG"));
        EXPECT_EQ(ListRow(l, 5), Line("├", "D001"));
        EXPECT_EQ(ListRow(l, 19), Line("├", "D015"));
        const Snapshot& e = r.snap("end");
        EXPECT_EQ(ListRow(e, 19), Line("└", "D300"));
        EXPECT_EQ(ListRow(e, 4), Line("├", "D285"));
        ExpectAttr(e, 3, 19, 13, Reverse);
    }
}

TEST(Installer, PickerLeavesADirectoryThatCannotBeSearchedForItsParent) {
    Machine m;
    // \AAAAAAAA\...\GGGGGGGG is 63 characters long, as deep as DOS goes; HHHHHHHH below it
    // cannot be searched.
    std::string path = "C";
    for (char c = 'A'; c <= 'H'; ++c) path += "/" + std::string(8, c);
    m.disk.mkdir(path);
    std::vector<std::string> steps = {"Y", "<Enter>", "C", "<Enter>", "C", "N", "<Enter>", "A+"};
    for (int level = 0; level < 6; ++level) steps.push_back("<Down>+");
    steps.insert(steps.end(), {"<snap deepest>", "<Down>+", "<snap back>", "<Esc>"});
    RunResult r = m.Run(steps);
    ExpectAborted(r);
    const Snapshot& d = r.snap("deepest");
    EXPECT_EQ(ListRow(d, 4), Line("", "GGGGGGGG"));
    EXPECT_EQ(ListRow(d, 5), Line("└", "HHHHHHHH"));
    const Snapshot& b = r.snap("back");
    EXPECT_EQ(ListRow(b, 4), Line("", "GGGGGGGG"));
    EXPECT_EQ(ListRow(b, 5), Line("└", "HHHHHHHH"));
    ExpectAttr(b, 3, 4, 13, Reverse);
}

}  // namespace
