// CALVORIN end to end, headless: the main screen after start-up, the start-up variants, the
// configuration and state files, navigation, held keys, the list limits and sorting.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BrowserRun.h"
#include "TestSupport.h"

using namespace calvotest;

namespace {

// These attributes hold for the colour screen, which Drive::run asks for through CALVO_VIDEO.
constexpr std::uint8_t Normal = 0x1F, Reverse = 0x71, Heading = 0x1B;
const std::string AcadMarkerName = "ACAD\r\n";  // with "=" and "!" the whole marker entry

// The last element gets its CR LF too, so the result can be compared byte for byte with a state
// file that ends in a line end.
std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// A drive C: with the program directory C:\CALVO holding CALVORIN.EXE and the installer's
// CALVO.CFG. Runs start in C:\CALVO, as CALVO.BAT starts the browser.
class Drive {
public:
    // CALVO is therefore an entry in each listing of the root, and the expected rows count it:
    // with A, B, C and D made by a test, the root shows A, B, C, CALVO, D.
    Drive() {
        tmp.mkdir("C/CALVO");
        fs::copy_file(DistProgram("CALVORIN.EXE"), tmp.path() / "C/CALVO/CALVORIN.EXE");
        config(CalvoCfg("C:\\ACAD"));
    }
    // The path is relative to the root of C: and uses forward slashes. Tests name files in
    // directories they never made with dir(), so the write has to create missing parents. Without
    // contents a file is one byte long, which counts in the byte totals.
    void file(const std::string& rel, const std::string& contents = "x") { tmp.write("C/" + rel, contents); }
    void dir(const std::string& rel) { tmp.mkdir("C/" + rel); }
    void config(const std::string& bytes) { tmp.write("C/CALVO/CALVO.CFG", bytes); }
    // Writes the six lines of the state file. The first is cut from the path, so the path must
    // begin with a drive letter and a colon: "C:\ACAD\" with index 2 and row 2 gives C:, C:\ACAD\,
    // *.*, 2, 2, 1. Index counts from 1, and entry 1 is the listed directory itself.
    void state(const std::string& path, const std::string& mask = "*.*", int index = 1, int row = 1,
               int sort = 1) {
        tmp.write("C/CALVO/CVDfault.Cfg",
                  Lines({path.substr(0, 2), path, mask, std::to_string(index), std::to_string(row),
                         std::to_string(sort)}));
    }
    std::string stateText() const { return tmp.read("C/CALVO/CVDfault.Cfg"); }

    // Runs the copied browser with C:\CALVO as its current directory. In keys, plain characters
    // are typed as they stand, names in angle brackets are special keys, and <snap name> keeps the
    // screen under that name for RunResult::snap. The caller's environment is taken first, so the
    // video setting and the marker win over equal names in it.
    RunResult run(const std::string& keys, bool underAcad = false,
                  std::vector<std::string> args = {},
                  std::map<std::string, std::string> env = {}) {
        RunOptions o;
        o.hostProgram = (tmp.path() / "C/CALVO/CALVORIN.EXE").string();
        o.hostCwd = (tmp.path() / "C/CALVO").string();
        o.args = std::move(args);
        o.keys = keys;
        o.drives['C'] = (tmp.path() / "C").string();
        for (auto& [k, v] : extraDrives) o.drives[k] = v;
        o.env = std::move(env);
        o.env["CALVO_VIDEO"] = "colour";
        if (underAcad) o.env[AcadMarkerName] = "!";
        o.unsetEnv = {"ACAD"};
        return RunHeadless(o);
    }

    TempDir tmp;
    // Further drives by letter: the value goes to RunOptions::drives as it is, "!notready" being
    // one that is no directory. They are entered after C, so an entry for C would replace the
    // drive built here.
    std::map<char, std::string> extraDrives;
};

// Text and attribute of a run of cells.
void ExpectCells(const Snapshot& s, int col, int row, const std::string& text, int attr = -1) {
    // Only as many cells as the expected text has are compared, so "D18" would also match a longer
    // name that begins so. Where leftovers matter, the blanks have to be part of the text. The
    // length is counted in bytes and used as a number of cells, so the text must be ASCII.
    EXPECT_EQ(s.text(col, row, static_cast<int>(text.size())), text) << "at " << col << "," << row;
    if (attr < 0) return;
    for (int k = 0; k < static_cast<int>(text.size()); ++k)
        EXPECT_EQ(s.attr(col + k, row), attr) << "attribute at " << col + k << "," << row;
}

// The path line: the directory in the heading colours, a blank after it.
void ExpectPath(const Snapshot& s, const std::string& dir) {
    // The blank after the path makes the check exact: without it C:\ACAD would also pass while
    // C:\ACAD\DWG is shown. Columns count from 1, so the 7 characters of C:\ACAD end in column 7
    // and the blank is looked for in column 8.
    ExpectCells(s, 1, 1, dir, Heading);
    ExpectCells(s, static_cast<int>(dir.size()) + 1, 1, " ");
}

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// A key that the directory pane ignores: lets the product notice go without doing anything.
const std::string Pass = "<F10>";
// Leaving: Esc ends the command loop, Esc in the exit window ends the browser.
// The second Esc comes after a pause, so that nothing typed ahead can be lost.
const std::string Leave = "<Esc><idle><Esc>";

// ---------------------------------------------------------------------------------------------

TEST(BrowserStartUp, MainScreenAtTheRootCellForCell) {
    Drive d;
    d.dir("ACAD");
    d.dir("WORK");
    d.file("AUTOEXEC.BAT", "@ECHO OFF\r\n");
    d.file("NOTES.TXT", "0123456789");
    // The first snapshot is taken with the product notice still on the key line, the second after
    // a key has sent it away.
    RunResult r = d.run("<snap notice>" + Pass + "<snap main>" + Leave);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;

    const Snapshot& n = r.snap("notice");
    ExpectCells(n, 51, 25, "Calvorine 1.0 Drawing Browser");

    const Snapshot& s = r.snap("main");
    // Path line, frame and divider.
    ExpectCells(s, 1, 1, "C:\\", Heading);
    // Cell codes are those of code page 437. 201, 187, 200 and 188 are the double-line corners;
    // 209 and 207 are the places where the single-line divider in column 57 meets the top and the
    // bottom of the frame.
    EXPECT_EQ(s.code(1, 2), 201);
    EXPECT_EQ(s.code(80, 2), 187);
    EXPECT_EQ(s.code(1, 24), 200);
    EXPECT_EQ(s.code(80, 24), 188);
    EXPECT_EQ(s.code(57, 2), 209);
    for (int row = 3; row <= 23; ++row) EXPECT_EQ(s.code(57, row), row == 4 ? 180 : 179) << row;
    EXPECT_EQ(s.code(57, 24), 207);
    EXPECT_EQ(s.code(80, 12), 186);
    // Pane separator.
    EXPECT_EQ(s.code(1, 4), 199);
    for (int col = 2; col <= 15; ++col) EXPECT_EQ(s.code(col, 4), 196);
    // The separator turns down in columns 16 and 17, which is where the directory pane ends and
    // the file pane begins.
    EXPECT_EQ(s.code(16, 4), 191);
    EXPECT_EQ(s.code(17, 4), 218);
    for (int col = 18; col <= 56; ++col) EXPECT_EQ(s.code(col, 4), 196);
    // Headings, mask, information column.
    ExpectCells(s, 3, 3, "Directories", Heading);
    ExpectCells(s, 34, 3, "Files", Heading);
    ExpectCells(s, 59, 3, "Mask= ", Heading);
    ExpectCells(s, 65, 3, "C:*.*", Reverse);
    ExpectCells(s, 59, 5, "Matching Files", Reverse);
    ExpectCells(s, 59, 6, "Total", Heading);
    ExpectCells(s, 62, 7, "2 Files", Normal);
    // AUTOEXEC.BAT has 9 characters and a CR LF, 11 bytes, and NOTES.TXT has 10, together 21.
    ExpectCells(s, 62, 8, "21 Bytes", Normal);
    ExpectCells(s, 59, 9, Blanks(18));
    ExpectCells(s, 59, 14, "Selected for ACAD", Reverse);
    ExpectCells(s, 59, 15, "Path= ", Normal);
    ExpectCells(s, 65, 15, "None", Heading);
    ExpectCells(s, 59, 17, "File= ", Normal);
    ExpectCells(s, 65, 17, "None", Heading);
    // Bytes free on the top frame line.
    std::string freeText = s.text(36, 2, 21);
    // The number depends on the host's disk, so only the label is looked for.
    EXPECT_NE(freeText.find(" Bytes Free"), std::string::npos) << freeText;
    EXPECT_EQ(s.attr(36, 2), Reverse);
    // Title and key line.
    EXPECT_EQ(s.code(31, 24), 181);
    ExpectCells(s, 32, 24, "Calvorine ver 1.0", Normal);
    EXPECT_EQ(s.code(49, 24), 198);
    ExpectCells(s, 1, 25, "[F1]", Reverse);
    ExpectCells(s, 6, 25, "Help", Normal);
    EXPECT_EQ(s.code(12, 25), '[');
    // Codes 17 and 217, a left-pointing triangle and a lower right corner, together draw the sign
    // of the Enter key.
    EXPECT_EQ(s.code(13, 25), 17);
    EXPECT_EQ(s.code(14, 25), 217);
    ExpectCells(s, 17, 25, "Select", Normal);
    ExpectCells(s, 25, 25, "[Sp Bar]", Reverse);
    ExpectCells(s, 34, 25, "Tag", Normal);
    ExpectCells(s, 39, 25, "[Esc]", Reverse);
    ExpectCells(s, 45, 25, "Exit", Normal);
    ExpectCells(s, 49, 25, Blanks(31));  // started from DOS: nothing after Exit
    // Directory pane: the root entry, then the sorted subdirectories.
    ExpectCells(s, 3, 5, "\\ (Root)" + Blanks(5), Reverse);
    EXPECT_EQ(s.code(3, 6), 195);
    ExpectCells(s, 4, 6, "ACAD" + Blanks(8), Normal);
    EXPECT_EQ(s.code(3, 7), 195);
    ExpectCells(s, 4, 7, "CALVO" + Blanks(7));
    ExpectCells(s, 4, 8, "WORK");
    EXPECT_EQ(s.code(3, 8), 192);
    // File pane, sorted by name: the executable is there too.
    std::string line = s.text(18, 5, 38);
    // Column 18 is kept for the tag mark. The name takes columns 19 to 26, the extension 28 to 30,
    // and the size stands right-aligned in 31 to 38.
    EXPECT_EQ(line.substr(0, 13), " AUTOEXEC BAT");
    EXPECT_EQ(line.substr(13, 8), "      11");
    EXPECT_EQ(s.text(19, 6, 12), "NOTES    TXT");
}

// With CALVO_LONGNAMES on, the information column's free rows 12 and 13 show the host name of
// the highlighted directory or file where it is other than its DOS name; off (the default),
// every cell of every screen is as without the setting.
TEST(LongNames, TheHighlightedEntrysHostNameInTheInformationColumn) {
    // Each run on a drive of its own: a run leaves its files in C:\CALVO.
    const auto when = fs::file_time_type::clock::now();
    auto run = [when](const std::string& keys, std::map<std::string, std::string> env) {
        Drive d;
        d.dir("Project Files");
        // PLAN.DWG is its own DOS name and must show nothing, while a-101.dwg differs by case
        // alone and is still shown. The 49 characters of the Second Floor name are more than two
        // rows hold, and Übersicht.dwg has a letter outside ASCII.
        for (const char* n : {"a-101.dwg", "PLAN.DWG", "Second Floor Electrical Layout Final Revision.dwg",
                              "Site Plan Rev 3.dwg", "Übersicht.dwg"})
            d.file(std::string("DWG/") + n);
        d.state("C:\\");
        // One time for every file, so that runs a minute apart show the same dates.
        for (const auto& e : fs::recursive_directory_iterator(d.tmp.path() / "C")) fs::last_write_time(e.path(), when);
        return d.run(keys, false, {}, std::move(env));
    };
    // Root, CALVO, DWG, PROJEC~1; then the files of DWG, in name order.
    const std::string keys =
        "<snap root><Down><snap calvo><Down><Down><snap project><Up><Enter><snap a101><Down><snap plan>"
        "<Down><snap second><Down><snap site><Down><snap ueber><Esc><snap back><Down>+<snap inside><Esc><Esc>";
    const char* names[] = {"root", "calvo", "project", "a101", "plan", "second", "site", "ueber", "back", "inside"};
    // The run without the setting is the reference. The run with "off" has to match it in each
    // cell, and the run with "on" in each cell outside the two free rows.
    RunResult unset = run(keys, {});
    RunResult off = run(keys, {{"CALVO_LONGNAMES", "off"}});
    RunResult on = run(keys, {{"CALVO_LONGNAMES", "on"}});
    for (const RunResult* r : {&unset, &off, &on}) ASSERT_EQ(r->exitCode, 0) << r->stderrText;
    // The free part of the two rows is 21 columns wide, between the divider in column 57 and the
    // frame in column 80.
    auto inPlace = [](int col, int row) { return row >= 12 && row <= 13 && col >= 59 && col <= 79; };
    for (const char* n : names) {
        SCOPED_TRACE(n);
        const Snapshot &u = unset.snap(n), &f = off.snap(n), &o = on.snap(n);
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col) {
                // An assertion ends the test at the first differing cell; a shifted screen could
                // otherwise report up to 2000 cells for one snapshot.
                ASSERT_EQ(f.code(col, row), u.code(col, row)) << col << "," << row;
                ASSERT_EQ(f.attr(col, row), u.attr(col, row)) << col << "," << row;
                if (inPlace(col, row)) continue;
                ASSERT_EQ(o.code(col, row), u.code(col, row)) << col << "," << row;
                ASSERT_EQ(o.attr(col, row), u.attr(col, row)) << col << "," << row;
            }
        EXPECT_EQ(u.cursorColumn, o.cursorColumn);
        EXPECT_EQ(u.cursorRow, o.cursorRow);
        // The comparisons above would also pass if both runs wrote the same text into the free
        // rows, so the reference itself is checked to be blank there.
        ExpectCells(u, 59, 12, std::string(21, ' '), Normal);
        ExpectCells(u, 59, 13, std::string(21, ' '), Normal);
    }
    struct Shown {
        const char* snap;
        const char* row12;
        const char* row13;
    };
    // An empty text means that nothing is shown, as for CALVO, PLAN.DWG and DWG, whose host names
    // equal their DOS names. The long name is wrapped after 21 characters without regard to words;
    // the second row takes 20 more, and its last cell holds the sign that the name was cut.
    const Shown shown[] = {
        {"root", "", ""},
        {"calvo", "", ""},
        {"project", "Project Files", ""},
        {"a101", "a-101.dwg", ""},
        {"plan", "", ""},
        {"second", "Second Floor Electric", "al Layout Final Revi»"},
        {"site", "Site Plan Rev 3.dwg", ""},
        {"ueber", "Übersicht.dwg", ""},
        {"back", "", ""},  // DWG again
        {"inside", "Project Files", ""},  // the first entry, the directory itself
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.snap);
        const Snapshot& o = on.snap(s.snap);
        EXPECT_EQ(Trimmed(o.text(59, 12, 21)), s.row12);
        EXPECT_EQ(Trimmed(o.text(59, 13, 21)), s.row13);
        EXPECT_EQ(o.attr(59, 12), Normal);
        EXPECT_EQ(o.attr(79, 13), Normal);
    }
    // In the cell the Ü is the single code 0x9A of code page 437, while text() gives it back as
    // UTF-8 for the comparison with "Übersicht.dwg".
    EXPECT_EQ(on.snap("ueber").code(59, 12), 0x9A);
}

// The PC's settings file turns it on too; CALVO_LONGNAMES, when set, decides.
TEST(LongNames, TheSettingsFileTurnsItOn) {
    Drive d;
    d.dir("Project Files");
    d.state("C:\\");
    d.tmp.write("settings", "C = C\nlongnames = on\n");
    // The empty string means that the variable is not set at all. The first pass shows that the
    // file's "on" counts, the second that "off" in the environment wins over it.
    for (const char* env : {"", "off"}) {
        SCOPED_TRACE(env);
        // Drive::run enters its drives in the options itself, whereas here drive C: comes from the
        // settings file, so the options are filled in by hand and name no drives.
        RunOptions o;
        o.hostProgram = (d.tmp.path() / "C/CALVO/CALVORIN.EXE").string();
        o.hostCwd = (d.tmp.path() / "C/CALVO").string();
        // No Pass is typed: the key that sends the notice away is obeyed as well, so two Downs
        // lead from the root over CALVO to the third entry, PROJEC~1.
        o.keys = "<Down><Down><snap project><Esc><Esc>";
        o.env["CALVO_SETTINGS"] = (d.tmp.path() / "settings").string();
        o.env["CALVO_VIDEO"] = "colour";
        if (*env) o.env["CALVO_LONGNAMES"] = env;
        o.unsetEnv = {"ACAD"};
        RunResult r = RunHeadless(o);
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        // The text begins with the tree sign of the last entry, code 192 in the cell and U+2514 in
        // the string, so 9 cells are read for an 8-character name.
        EXPECT_EQ(r.snap("project").text(3, 7, 9), "\u2514PROJEC~1");
        EXPECT_EQ(Trimmed(r.snap("project").text(59, 12, 21)), *env ? "" : "Project Files");
    }
}

TEST(LongNames, AValueOtherThanOnOrOffStopsTheProgram) {
    Drive d;
    // The Esc keys matter only if the value is accepted after all: they then leave the browser,
    // and the exit code is not 88.
    RunResult r = d.run("<Esc><Esc>", false, {}, {{"CALVO_LONGNAMES", "yes"}});
    EXPECT_EQ(r.exitCode, 88);
    EXPECT_NE(r.stderrText.find("CALVO_LONGNAMES \"yes\": it is on or off, as in CALVO_LONGNAMES=on"), std::string::npos)
        << r.stderrText;
}

TEST(BrowserStartUp, BelowTheRootTheFirstEntryNamesTheDirectory) {
    Drive d;
    d.dir("ACAD/DWG");
    d.dir("ACAD/SUPPORT");
    d.file("ACAD/DWG/HOUSE.DWG");
    d.state("C:\\ACAD\\", "*.*", 2, 2);
    RunResult r = d.run(Pass + "<snap main>" + Leave);
    const Snapshot& s = r.snap("main");
    ExpectCells(s, 1, 1, "C:\\ACAD\\DWG", Heading);
    ExpectCells(s, 3, 5, "ACAD" + Blanks(7), Normal);  // entry 1 fills 11 columns
    EXPECT_EQ(s.code(14, 5), ' ');
    EXPECT_EQ(s.code(3, 6), 195);
    ExpectCells(s, 4, 6, "DWG" + Blanks(9), Reverse);
    EXPECT_EQ(s.code(3, 7), 192);
    ExpectCells(s, 4, 7, "SUPPORT");
    EXPECT_EQ(s.text(19, 5, 12), "HOUSE    DWG");
}

TEST(BrowserStartUp, UnderAutoCadWithDrawingName) {
    Drive d;
    d.dir("DRAWINGS");
    // Under AutoCAD there is no notice to send away, so the script needs no Pass, and leaving the
    // browser gives exit code 1 where a start from DOS gives 0.
    RunResult r = d.run("<snap main>" + Leave, true, {"C:\\DRAWINGS\\HOUSEPLAN2"});
    EXPECT_EQ(r.exitCode, 1);
    const Snapshot& s = r.snap("main");  // no product notice under AutoCAD
    ExpectCells(s, 53, 25, "Current Drawing:", Normal);
    // The name is cut to the 8 characters of a DOS name, HOUSEPLAN2 to HOUSEPLA, and has one
    // highlighted blank on either side.
    ExpectCells(s, 70, 25, " HOUSEPLA ", Reverse);
    ExpectCells(s, 51, 25, "  ");
}

TEST(BrowserStartUp, DrawingNameArgumentVariants) {
    // The directory part is dropped, the rest upper-cased and cut to 8 characters: from
    // c:\dwg\ab$%^&(~)xyz remains ab$%^&(~)xyz and then AB$%^&(~. A closing slash does not leave
    // the name empty: D:/PROJ/ gives PROJ. Short names are filled up with blanks.
    struct Case {
        std::string argument, shown;
    } cases[] = {
        {"house", "HOUSE   "},
        {"c:\\dwg\\ab$%^&(~)xyz", "AB$%^&(~"},
        {"D:/PROJ/", "PROJ    "},
    };
    for (const Case& c : cases) {
        Drive d;
        RunResult r = d.run("<snap main>" + Leave, true, {c.argument});
        EXPECT_EQ(r.exitCode, 1) << c.argument;
        ExpectCells(r.snap("main"), 71, 25, c.shown, Reverse);
    }
}

TEST(BrowserStartUp, UnderAutoCadWithoutArgumentShowsTheShellLabel) {
    Drive d;
    RunResult r = d.run("<snap main>" + Leave, true);
    EXPECT_EQ(r.exitCode, 1);
    ExpectCells(r.snap("main"), 65, 25, " AutoCAD Shell ", Reverse);
    // The label stands further right than "Current Drawing:", which would begin in column 53, so
    // these 12 columns must stay blank.
    ExpectCells(r.snap("main"), 53, 25, Blanks(12));
}

TEST(BrowserStartUp, OnlyTheWholeMarkerEntryCounts) {
    // Entries that merely look like the marker: started from DOS, argument ignored.
    std::vector<std::map<std::string, std::string>> lookalikes = {
        {{"ACAD", "1"}}, {{AcadMarkerName, "!x"}}, {{"ACAD\r\nX", "!"}}};
    for (auto& env : lookalikes) {
        Drive d;
        // The start from DOS shows in three ways: exit code 0, the product notice, and nothing
        // after Exit on the key line although HOUSE was given as the drawing name.
        RunResult r = d.run("<snap notice>" + Pass + "<snap main>" + Leave, false, {"HOUSE"}, env);
        EXPECT_EQ(r.exitCode, 0);
        ExpectCells(r.snap("notice"), 51, 25, "Calvorine 1.0 Drawing Browser");
        ExpectCells(r.snap("main"), 49, 25, Blanks(31));
    }
}

TEST(BrowserStartUp, ResumingFromTheExitWindowKeepsThePanes) {
    Drive d;
    d.file("W/A.DWG");
    d.state("C:\\W\\");
    // Space tags the file; a rescan would clear the tag.
    RunResult r = d.run(Pass + "<Space><snap before><Esc><idle>x<snap resumed>" + Leave);
    const Snapshot& b = r.snap("before");
    const Snapshot& a = r.snap("resumed");
    // The x typed in the exit window goes back to the browser, and the whole screen has to be as
    // it was before Esc, tag and highlight included.
    EXPECT_EQ(a.rows, b.rows);
    // Code 4, the diamond of code page 437, is the tag mark before the first file.
    EXPECT_EQ(a.code(18, 5), 4);
    ExpectCells(a, 49, 25, Blanks(31));  // no product notice
    EXPECT_EQ(r.exitCode, 0);
}

TEST(BrowserStartUp, CtrlBreakAndCtrlCDoNotEndTheProgram) {
    Drive d;
    d.dir("WORK");
    RunResult r = d.run(Pass + "<Ctrl-C><snap still>" + Leave);
    // A browser ended by Ctrl-C would never reach this snapshot, so its presence shows that keys
    // were still being taken.
    ASSERT_TRUE(r.has("still"));
    EXPECT_EQ(r.exitCode, 0);
    ExpectCells(r.snap("still"), 3, 5, "\\ (Root)", Reverse);
}

// --- configuration and state files ------------------------------------------------------------

TEST(BrowserConfig, ShortConfigFileIsReportedAndDefaultsUsed) {
    Drive d;
    d.config(CalvoCfg("C:\\ACAD").substr(0, 83));
    // The box comes up before the product notice: Enter closes the box, and only then can Pass
    // send the notice away.
    RunResult r = d.run("<snap box><Enter>" + Pass + "<snap main>" + Leave);
    const Snapshot& b = r.snap("box");
    ExpectCells(b, 23, 11, "Unable to Read Config File", Reverse);
    ExpectCells(b, 23, 12, "CALVO.CFG", Reverse);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.has("main"));
    EXPECT_EQ(d.tmp.read("C/CALVO/CALVO.CFG").size(), 83u);  // not rewritten
}

TEST(BrowserConfig, MissingConfigFileIsReported) {
    Drive d;
    fs::remove(d.tmp.path() / "C/CALVO/CALVO.CFG");
    RunResult r = d.run("<snap box><Enter>" + Leave);
    ExpectCells(r.snap("box"), 23, 11, "Unable to Read Config File", Reverse);
    // The defaults are used for this run only; no file may be written in place of the missing one.
    EXPECT_FALSE(d.tmp.exists("C/CALVO/CALVO.CFG"));
}

TEST(BrowserConfig, DamagedStateFileGivesAllDefaults) {
    std::vector<std::string> damaged = {
        Lines({"C:", "C:\\ACAD\\", "*.DWG", "two", "1", "1"}),  // letters in line 4
        Lines({"C:", "C:\\ACAD\\", "*.DWG"}),                    // cut short
        "C:\r\nC:\\ACAD\\\r\n*.DWG\r\n2\r\n2",                  // sort key missing
        Lines({"1:", "1:\\", "*.DWG", "1", "1", "1"}),          // no drive letter in line 1
    };
    for (const std::string& text : damaged) {
        Drive d;
        d.dir("ACAD/DWG");
        d.tmp.write("C/CALVO/CVDfault.Cfg", text);
        RunResult r = d.run(Pass + "<snap main>" + Leave);
        const Snapshot& s = r.snap("main");
        // The blanks behind the path and the mask make sure that nothing of a longer remembered
        // value stays on the screen.
        ExpectCells(s, 1, 1, "C:\\" + Blanks(10));
        ExpectCells(s, 65, 3, "C:*.*" + Blanks(9));
        ExpectCells(s, 3, 5, "\\ (Root)", Reverse);
        EXPECT_EQ(d.stateText(), text) << "the state file is only read";
    }
}

TEST(BrowserConfig, FirstLineKeepsOnlyTheDrive) {
    Drive d;
    d.dir("ACAD/DWG");
    d.tmp.write("C/CALVO/CVDfault.Cfg", Lines({"C:\\ACAD", "C:\\ACAD\\", "*.DWG", "1", "1", "1"}));
    RunResult r = d.run(Pass + "<snap main>" + Leave);
    // If the whole first line were kept, its \ACAD would turn up between the drive and the mask.
    ExpectCells(r.snap("main"), 65, 3, "C:*.DWG", Reverse);
    ExpectPath(r.snap("main"), "C:\\ACAD");
}

// --- the remembered place ---------------------------------------------------------------------

// Where the browser starts from the state file (CVDfault.Cfg): the path line, cells of the
// panes, and the state file afterwards.
struct Cell {
    int col, row;
    std::string text;
    int attr = -1;  // -1: the text alone
};
// What a case expects of the state file after the run: no check, the same bytes as before, or the
// lines in savedLines.
enum class Saved { NotLooked, Unchanged, As };
// One start of the browser. The fields from dirs to sort set up the drive and the state file,
// those from shownPath on say what is expected. Directories that hold a listed file need not be in
// dirs.
struct PlaceCase {
    const char* name;
    std::vector<std::string> dirs, files;
    std::map<char, std::string> extraDrives;
    // The directory to be listed, with its closing backslash, as the state file holds it.
    std::string path, mask;
    int index, row, sort;
    std::string shownPath;  // "": not looked at
    std::vector<Cell> cells;
    Saved saved;
    // Used only with Saved::As.
    std::vector<std::string> savedLines;
};

// GoogleTest finds this function by the type of its argument, so it has to stay in the namespace
// of PlaceCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class BrowserState : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(BrowserState, StartsFromTheRememberedPlace) {
    const PlaceCase& c = GetParam();
    Drive d;
    for (const std::string& dir : c.dirs) d.dir(dir);
    for (const std::string& f : c.files) d.file(f);
    d.extraDrives = c.extraDrives;
    d.state(c.path, c.mask, c.index, c.row, c.sort);
    // Read back before the run, since the browser may write the same file.
    const std::string before = d.stateText();
    RunResult r = d.run(Pass + "<snap main>" + Leave);
    const Snapshot& s = r.snap("main");
    if (!c.shownPath.empty()) ExpectPath(s, c.shownPath);
    for (const Cell& cell : c.cells) ExpectCells(s, cell.col, cell.row, cell.text, cell.attr);
    if (c.saved == Saved::Unchanged) {
        EXPECT_EQ(d.stateText(), before);
    } else if (c.saved == Saved::As) {
        EXPECT_EQ(d.stateText(), Lines(c.savedLines));
    }
}

const PlaceCase PlaceCases[] = {
    {"RememberedDirectoryWithoutSubdirectoriesShowsItsParent", {"ACAD/SUPPORT"},
     {"ACAD/DWG/HOUSE.DWG", "ACAD/DWG/GARAGE.DWG"}, {}, "C:\\ACAD\\DWG\\", "*.DWG", 1, 1, 1, "C:\\ACAD\\DWG",
     {{3, 5, "ACAD", Normal}, {4, 6, "DWG", Reverse}, {4, 7, "SUPPORT", Normal}, {19, 5, "GARAGE   DWG"},
      {19, 6, "HOUSE    DWG"}, {62, 7, "2 Files"}},
     Saved::NotLooked, {}},
    {"VanishedDirectoryFallsBackToItsParentAndIsSaved", {"ACAD/DWG"}, {}, {}, "C:\\ACAD\\OLD\\", "*.DWG", 3, 3, 2,
     "C:\\ACAD", {{3, 5, "ACAD", Reverse}}, Saved::As, {"C:", "C:\\ACAD\\", "*.DWG", "1", "1", "2"}},
    {"RememberedHighlightAtTheRootIsKept", {"ACAD", "WORK"}, {}, {}, "C:\\", "*.*", 3, 3, 1, "C:\\CALVO",
     {{4, 7, "CALVO", Reverse}}, Saved::Unchanged, {}},
    {"RememberedIndexBeyondTheListStartsOnEntryOne", {"ACAD/DWG"}, {}, {}, "C:\\ACAD\\", "*.*", 7, 7, 1, "",
     {{3, 5, "ACAD", Reverse}, {4, 6, "DWG", Normal}}, Saved::NotLooked, {}},
    {"DriveNotReadyStartsAtTheRootOfTheAutoCadDrive", {"ACAD"}, {}, {{'A', "!notready"}}, "A:\\", "*.*", 1, 1, 3,
     "C:\\", {{65, 3, "C:*.*", Reverse}}, Saved::As, {"C:", "C:\\", "*.*", "1", "1", "3"}},
    {"InvalidDriveShowsMinusOneBytesFree", {}, {}, {}, "Q:\\", "*.*", 1, 1, 1, "Q:\\",
     {{36, 2, "-1 Bytes Free", Reverse}, {3, 5, "\\ (Root)", Reverse}}, Saved::NotLooked, {}},
};
// The case names become parts of the test names, so each must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Places, BrowserState, ::testing::ValuesIn(PlaceCases),
                         [](const auto& p) { return std::string(p.param.name); });

// --- screen edge cases ------------------------------------------------------------------------

TEST(BrowserScreen, NoMatchingFilesAndTheTaggedBlock) {
    Drive d;
    d.file("WORK/A.TXT", "12345");
    d.file("WORK/B.TXT", "123");
    d.dir("EMPTY");
    d.state("C:\\", "*.TXT");
    // The root (no .TXT files), CALVO, EMPTY, WORK.
    RunResult r = d.run(Pass + "<snap none><Down><Down><Down><Space><snap tagged><Space><snap untagged>" + Leave);
    ExpectCells(r.snap("none"), 18, 5, " No *.TXT Files", Normal);
    const Snapshot& t = r.snap("tagged");
    ExpectCells(t, 59, 9, "Tagged", Heading);
    // Space in the directory pane tags the matching files of the highlighted directory, here A.TXT
    // with 5 bytes and B.TXT with 3. The second Space takes the tags off again and clears the
    // whole block, heading included.
    ExpectCells(t, 62, 10, "2 Files", Normal);
    ExpectCells(t, 62, 11, "8 Bytes", Normal);
    EXPECT_EQ(t.code(18, 5), 4);
    EXPECT_EQ(t.code(18, 6), 4);
    const Snapshot& u = r.snap("untagged");
    ExpectCells(u, 59, 9, Blanks(18));
    ExpectCells(u, 62, 10, Blanks(15));
    EXPECT_EQ(u.code(18, 5), ' ');
}

TEST(BrowserScreen, HiddenAndSystemFilesAreNeverListed) {
    Drive d;
    d.file("HID/NORMAL.DWG", "1");
    d.file("HID/RO.DWG", "22");
    // Taking the write permission away makes the file read-only, which must not hide it: RO.DWG is
    // expected in the list.
    fs::permissions(d.tmp.path() / "C/HID/RO.DWG", fs::perms::owner_write, fs::perm_options::remove);
    d.file("HID/.SECRET.DWG", "333");  // a leading dot is hidden
    bool xattrs = true;
    // The values are DOS attribute bits: 0x20 is archive, 0x02 hidden and 0x04 system, so one file
    // is hidden and the other a system file, each with the archive bit as well.
    for (auto [name, value] : {std::pair{"HIDE.DWG", "0x22"}, std::pair{"SYS.DWG", "0x24"}}) {
        d.file(std::string("HID/") + name, "4444");
        std::string host = (d.tmp.path() / "C/HID" / name).string();
        if (setxattr(host.c_str(), "user.DOSATTRIB", value, std::strlen(value), 0) != 0) xattrs = false;
    }
    d.state("C:\\HID\\", "*.*");
    RunResult r = d.run(Pass + "<snap main>" + Leave);
    const Snapshot& s = r.snap("main");
    EXPECT_EQ(s.text(19, 5, 12), "NORMAL   DWG");
    EXPECT_EQ(s.text(19, 6, 12), "RO       DWG");
    if (xattrs) {
        ExpectCells(s, 62, 7, "2 Files ");
        // One byte of NORMAL.DWG and two of RO.DWG; the sizes of unlisted files must not enter the
        // total either.
        ExpectCells(s, 62, 8, "3 Bytes ");
        EXPECT_EQ(s.text(18, 7, 20), Blanks(20));
    }
}

TEST(BrowserScreen, SizesPastDosLimitsKeepTheirColumns) {
    Drive d;
    d.file("BIG/HUGE.DAT");
    d.file("BIG/SMALL.DAT", "12345");
    fs::resize_file(d.tmp.path() / "C/BIG/HUGE.DAT", 5000000000ULL);  // sparse
    d.state("C:\\BIG\\", "*.*", 1, 1, 3);                            // sorted by size
    RunResult r = d.run(Pass + "<snap main>" + Leave);
    const Snapshot& s = r.snap("main");
    EXPECT_EQ(s.text(18, 5, 21), " SMALL    DAT       5");
    // The size column has 8 places, too few for the 10 digits of 5000000000. The size is shown in
    // units of 1024 bytes instead: 4882812.5, rounded to 4882813, and a K fill the column exactly.
    EXPECT_EQ(s.text(18, 6, 21), " HUGE     DAT4882813K");
    EXPECT_EQ(s.code(43, 6), '-');  // the date still in its place
    EXPECT_EQ(s.code(46, 6), '-');
    EXPECT_EQ(s.code(52, 6), ':');
    // The sum of 5000000000 and 5 is past 4294967295, the largest unsigned 32-bit number, so a
    // total kept in 32 bits would fail here.
    ExpectCells(s, 62, 8, "5000000005 Bytes", Normal);
}

TEST(BrowserScreen, PathLineKeepsTheTailOfALongerPath) {
    // A directory 63 characters below the root (DOS's limit) holding a 12-character name.
    Drive d;
    std::string deep;
    for (int k = 0; k < 7; ++k) deep += "\\ABCDEFGH";  // 7 x 9 = 63 characters
    // Drive::dir takes a host path below the root of C:, so the backslashes are turned round and
    // the leading one is dropped.
    std::string hostDeep = deep;
    for (char& ch : hostDeep)
        if (ch == '\\') ch = '/';
    d.dir(hostDeep.substr(1) + "/LONGNAME.EX");
    d.state("C:" + deep + "\\", "*", 2, 2);
    RunResult r = d.run(Pass + "<snap long><Up><snap short>" + Leave);
    std::string longDir = "C:" + deep + "\\LONGNAME.EX";  // 77 characters
    ExpectCells(r.snap("long"), 1, 1, longDir, Heading);
    const Snapshot& s = r.snap("short");
    ExpectPath(s, "C:" + deep);
    // The shorter path has 2 + 63 = 65 characters, so blanks are expected from column 66 to 75.
    // The longer one had 77, and its last two characters, EX, still stand in columns 76 and 77.
    ExpectCells(s, 66, 1, Blanks(10));
    ExpectCells(s, 76, 1, longDir.substr(75));  // columns 76-78 were not cleared
}

// --- navigation -------------------------------------------------------------------------------

std::string Dir2(int k) {
    char buf[8];
    // Two digits keep the order by name the same as the order by number: D02 comes before D10.
    std::snprintf(buf, sizeof buf, "D%02d", k);
    return buf;
}

TEST(BrowserNavigation, PageDownOverFiftyDirectories) {
    Drive d;
    for (int k = 1; k <= 49; ++k) d.dir(Dir2(k));  // with CALVO: 50 subdirectories
    d.file("D18/MARK.DWG");
    d.state("C:\\");
    RunResult r = d.run(Pass + "<PgDn><snap down><PgUp><snap up><End><snap end>" + Leave);
    const Snapshot& s = r.snap("down");
    // 19 steps: entry 20 (D18) on the pane's last row, the list scrolled by one line.
    ExpectCells(s, 4, 23, "D18", Reverse);
    ExpectCells(s, 4, 22, "D17", Normal);
    // The pane shows 19 entries, in rows 5 to 23. Entry 1 is the root, entry 2 CALVO and entry 3
    // D01, so entry 20 is D18; with it in row 23, entry 2 is the first one visible.
    ExpectCells(s, 4, 5, "CALVO", Normal);
    ExpectPath(s, "C:\\D18");
    EXPECT_EQ(s.text(19, 5, 12), "MARK     DWG");
    const Snapshot& u = r.snap("up");
    ExpectCells(u, 3, 5, "\\ (Root)", Reverse);
    ExpectCells(u, 4, 6, "CALVO", Normal);
    ExpectCells(u, 18, 5, " No *.* Files");
    const Snapshot& e = r.snap("end");
    EXPECT_EQ(e.code(3, 23), 192);
    ExpectCells(e, 4, 23, "D49", Reverse);
    // With the root the list has 51 entries. The last one, D49, is in row 23, so row 5 holds entry
    // 33, which is D31.
    ExpectCells(e, 4, 5, "D31", Normal);
}

TEST(BrowserNavigation, EntryOneDrawnOverALongerNameLeavesNoTrace) {
    // Home from a scrolled list draws entry 1 (11 columns) on the row that held a 12-character
    // name (13 columns): the two columns past entry 1 must not keep the old name's tail.
    Drive d;
    for (int k = 10; k <= 40; ++k) d.dir("SUB/ABCDEFGH.X" + std::to_string(k));
    d.state("C:\\SUB\\");
    RunResult r = d.run(Pass + "<End><snap end><Home><snap home><Down><Up><snap up>" + Leave);
    EXPECT_EQ(r.snap("end").code(3, 5), 195);
    // The 31 names and SUB make 32 entries. With the last one in row 23, row 5 holds entry 14;
    // entry 2 is X10, so entry 14 is X22.
    ExpectCells(r.snap("end"), 4, 5, "ABCDEFGH.X22");
    for (const char* name : {"home", "up"}) {
        const Snapshot& s = r.snap(name);
        ExpectCells(s, 3, 5, "SUB" + Blanks(8), Reverse);
        ExpectCells(s, 14, 5, Blanks(2), Normal);
    }
}

TEST(BrowserNavigation, EnterAndLeaveSubdirectories) {
    Drive d;
    d.dir("DRAWINGS/CIVIL");
    d.dir("DRAWINGS/STRUCT/OLD");
    d.file("DRAWINGS/STRUCT/BEAM.DWG");
    d.state("C:\\DRAWINGS\\STRUCT\\");
    // The script starts on entry 1 of STRUCT, where + has nowhere to go. The first - goes up to
    // DRAWINGS with STRUCT highlighted, and + enters STRUCT again. Then - goes up once more, Home
    // moves to entry 1, and the next - leads to the root with DRAWINGS highlighted.
    RunResult r = d.run(Pass + "<snap start>+<snap plus>-<snap parent>+<snap entered>-<Home>-<snap root>-<snap still>" + Leave);
    EXPECT_EQ(r.snap("plus").rows, r.snap("start").rows) << "+ on entry 1 does nothing";
    const Snapshot& p = r.snap("parent");
    ExpectPath(p, "C:\\DRAWINGS\\STRUCT");
    ExpectCells(p, 3, 5, "DRAWINGS", Normal);
    ExpectCells(p, 4, 6, "CIVIL", Normal);
    ExpectCells(p, 4, 7, "STRUCT", Reverse);
    EXPECT_EQ(p.text(19, 5, 12), "BEAM     DWG");
    const Snapshot& e = r.snap("entered");
    ExpectCells(e, 3, 5, "STRUCT", Reverse);
    ExpectCells(e, 4, 6, "OLD", Normal);
    EXPECT_EQ(e.text(19, 5, 12), "BEAM     DWG");
    const Snapshot& root = r.snap("root");
    ExpectPath(root, "C:\\DRAWINGS");
    ExpectCells(root, 4, 7, "DRAWINGS", Reverse);
    // "-" at the root does nothing.
    const Snapshot& still = r.snap("still");
    // Comparing the whole screen also shows that the highlight has not moved.
    EXPECT_EQ(still.rows, root.rows);
}

TEST(BrowserNavigation, SpeedSearch) {
    Drive d;
    for (const char* name : {"ACAD", "DATA", "DWG", "WORK"}) d.dir(name);
    // Each letter lengthens the search text shown on the frame line, and the highlight goes to the
    // first name beginning with it: D finds DATA, DW finds DWG. A letter that leads to no name
    // drops the whole text and leaves the highlight where it is.
    RunResult r = d.run(Pass + "d<snap d>w<snap dw>x<snap x><BS>a<snap a><BS><snap bs>" + Leave);
    const Snapshot& s1 = r.snap("d");
    ExpectCells(s1, 4, 8, "DATA", Reverse);
    ExpectCells(s1, 3, 2, "D", Reverse);
    EXPECT_EQ(s1.code(4, 2), 205);
    const Snapshot& s2 = r.snap("dw");
    ExpectCells(s2, 4, 9, "DWG", Reverse);
    ExpectCells(s2, 4, 8, "DATA", Normal);
    ExpectCells(s2, 3, 2, "DW", Reverse);
    const Snapshot& s3 = r.snap("x");  // no name begins with X
    ExpectCells(s3, 4, 9, "DWG", Reverse);
    // Code 205 is the double line of the frame, so these columns show that no search text is left.
    for (int col = 3; col <= 15; ++col) EXPECT_EQ(s3.code(col, 2), 205) << col;
    const Snapshot& s4 = r.snap("a");  // a new search: A moves to ACAD
    ExpectCells(s4, 4, 6, "ACAD", Reverse);
    const Snapshot& s5 = r.snap("bs");  // Backspace only shortens the text
    ExpectCells(s5, 4, 6, "ACAD", Reverse);
    EXPECT_EQ(s5.code(3, 2), 205);
}

// --- held keys --------------------------------------------------------------------------------

std::string ThousandFiles(Drive& d, const std::string& dir, int count) {
    // The count need not be a thousand: the limit test asks for 999 to 1003. Four digits keep name
    // order and number order the same, and the files are empty, so they add no bytes to the
    // totals.
    for (int k = 1; k <= count; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "F%04d.DWG", k);
        d.file(dir + "/" + name, "");
    }
    return dir;
}

TEST(BrowserHeldKeys, NoScanUntilTheLastKeyOfAChunk) {
    // B holds 1000 files: a scan of it would raise the limit box.
    Drive d;
    d.dir("A");
    ThousandFiles(d, "B", 1000);
    d.file("C/LAST.DWG");
    d.dir("D");
    d.state("C:\\", "*.DWG");
    // The three Downs come as one chunk and go over A and B to C, so only C may be scanned. The
    // single Up then stops on B, whose 1000 files bring up the box. The script ends there without
    // leaving the browser, so no exit code is checked.
    RunResult r = d.run(Pass + "<Down><Down><Down><snap held><Up><snap stop>");
    const Snapshot& h = r.snap("held");
    ExpectCells(h, 4, 8, "C" + Blanks(11), Reverse);  // the root, A, B, C, CALVO, D
    EXPECT_EQ(h.text(19, 5, 12), "LAST     DWG");
    EXPECT_EQ(h.text(23, 11, 21), Blanks(21)) << "no limit box";
    // Stopping on B scans it.
    ExpectCells(r.snap("stop"), 23, 11, "Max # of Files = 1000", Reverse);
}

TEST(BrowserHeldKeys, DownAtTheEndMakesUpTheSkippedScan) {
    Drive d;
    d.dir("A");
    d.file("Z/END.DWG");
    d.state("C:\\", "*.DWG");  // the root, A, CALVO, Z
    // The third Down already reaches Z, but its scan is skipped because one more key is waiting.
    // The fourth cannot move any further, yet as the last key of the chunk it has to bring the
    // files of Z on the screen.
    RunResult r = d.run(Pass + "<Down><Down><Down><Down><snap end>" + Leave);
    ExpectCells(r.snap("end"), 4, 8, "Z", Reverse);
    EXPECT_EQ(r.snap("end").text(19, 5, 12), "END      DWG");
}

// --- limits -----------------------------------------------------------------------------------

TEST(BrowserLimits, DirectoryLimit) {
    // The limit of 300 includes entry 1, the directory itself: 298 subdirectories make 299 entries
    // and no box, 299 make 300 and bring the box although none is left out. With 400 the list
    // still ends at S299.
    struct Case {
        int subdirs;
        bool box;
    } cases[] = {{298, false}, {299, true}, {400, true}};
    for (const Case& c : cases) {
        Drive d;
        d.dir("BIG");
        for (int k = 1; k <= c.subdirs; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "S%03d", k);
            d.dir(std::string("BIG/") + name);
        }
        d.state("C:\\BIG\\");
        // The box, where one is expected, has to be closed with Enter before Pass can send the
        // notice away.
        RunResult r = d.run(std::string("<snap first>") + (c.box ? "<Enter>" : "") + Pass +
                            "<End><snap end>" + Leave);
        const Snapshot& f = r.snap("first");
        if (c.box) {
            ExpectCells(f, 23, 11, "Max # of DIRs = 300", Reverse);
            ExpectCells(f, 23, 12, "Press [Enter] to Continue", Normal);
            // Only the first 299 that DOS returns are listed.
            ExpectCells(r.snap("end"), 4, 23, "S299", Reverse);
        } else {
            EXPECT_NE(f.text(23, 11, 19), "Max # of DIRs = 300");
            ExpectCells(r.snap("end"), 4, 23, "S298", Reverse);
        }
    }
}

TEST(BrowserLimits, FileLimit) {
    // The box comes when the list is full, not only when files are left out: 1000 files are all
    // listed and still bring it, while 1003 are cut to 1000.
    struct Case {
        int files;
        bool box;
        const char* shown;
    } cases[] = {{999, false, "999 Files"}, {1000, true, "1000 Files"}, {1003, true, "1000 Files"}};
    for (const Case& c : cases) {
        Drive d;
        ThousandFiles(d, "MANY", c.files);
        d.state("C:\\MANY\\");
        RunResult r = d.run(std::string("<snap first>") + (c.box ? "<Enter>" : "") + Pass +
                            "<snap main>" + Leave);
        if (c.box)
            ExpectCells(r.snap("first"), 23, 11, "Max # of Files = 1000", Reverse);
        else
            EXPECT_NE(r.snap("first").text(23, 11, 21), "Max # of Files = 1000");
        ExpectCells(r.snap("main"), 62, 7, c.shown);
    }
}

// --- sorting ----------------------------------------------------------------------------------

TEST(BrowserSorting, SortMenuMarksAndOrders) {
    Drive d;
    d.file("W/B.DWG", "1");
    // Names, extensions and sizes are chosen so that each sort key gives another order. By name
    // A.DWG comes before A.LSP, the extension deciding between equal names; by extension A.DWG
    // comes before B.DWG, the name deciding; by size the order is B.DWG, A.LSP, A.DWG with 1, 2
    // and 3 bytes.
    d.file("W/A.LSP", "22");
    d.file("W/A.DWG", "333");
    d.state("C:\\W\\");
    // The menu opens on the key in force, so after Enter on Ext the next moves count from Ext. The
    // fields form a ring, and Left from Name goes on to Date & Time.
    RunResult r = d.run(Pass + "<snap name><Alt-S><snap menu><Right><snap ext><Enter><snap byext>"
                        "<Alt-S><Left><Left><snap left><Esc><snap esc>"
                        "<Alt-S><Left><Left><Left><snap wrap><Enter><snap bysize>"
                        "<Alt-S><Right><Right><snap right><Esc>" + Leave);
    auto order = [](const Snapshot& s) {
        return s.text(19, 5, 12) + "|" + s.text(19, 6, 12) + "|" + s.text(19, 7, 12);
    };
    EXPECT_EQ(order(r.snap("name")), "A        DWG|A        LSP|B        DWG");
    const Snapshot& m = r.snap("menu");
    EXPECT_EQ(m.attr(24, 11), Normal);
    // Codes 26 and 27 are the right and left arrows of code page 437.
    EXPECT_EQ(m.code(24, 11), 26);
    EXPECT_EQ(m.code(47, 11), 27);
    ExpectCells(m, 23, 12, " Highlight New Sort Field ", Reverse);
    // While the menu is open, row 5 of the file pane holds the column headings, and the chosen one
    // is highlighted over the width of its column: Name 19 to 26, Ext 28 to 30, Size 32 to 39,
    // Date & Time 41 to 56.
    for (int col = 19; col <= 26; ++col) EXPECT_EQ(m.attr(col, 5), Reverse) << col;
    EXPECT_EQ(m.attr(27, 5), Normal);
    const Snapshot& e = r.snap("ext");
    for (int col = 28; col <= 30; ++col) EXPECT_EQ(e.attr(col, 5), Reverse) << col;
    EXPECT_EQ(e.attr(19, 5), Normal);
    EXPECT_EQ(order(r.snap("byext")), "A        DWG|B        DWG|A        LSP");
    EXPECT_EQ(r.snap("byext").attr(28, 5), Normal);  // marks gone with the box
    const Snapshot& l = r.snap("left");  // Ext, Name, then Date & Time
    for (int col = 41; col <= 56; ++col) EXPECT_EQ(l.attr(col, 5), Reverse) << col;
    // Esc drops the choice: the mark had moved on to Date & Time, but the files stay in order of
    // extension.
    EXPECT_EQ(order(r.snap("esc")), "A        DWG|B        DWG|A        LSP");
    const Snapshot& w = r.snap("wrap");  // Ext -> Name -> Date & Time -> Size
    for (int col = 32; col <= 39; ++col) EXPECT_EQ(w.attr(col, 5), Reverse) << col;
    EXPECT_EQ(w.attr(41, 5), Normal);
    EXPECT_EQ(order(r.snap("bysize")), "B        DWG|A        LSP|A        DWG");
    const Snapshot& rt = r.snap("right");  // Size -> Date & Time -> Name
    for (int col = 19; col <= 26; ++col) EXPECT_EQ(rt.attr(col, 5), Reverse) << col;
    EXPECT_EQ(rt.attr(41, 5), Normal);
}

TEST(BrowserSorting, HeaderShownWhenThePaneIsEmpty) {
    Drive d;
    d.dir("EMPTY");
    d.state("C:\\EMPTY\\");
    RunResult r = d.run(Pass + "<Alt-S><snap menu><Esc><snap after>" + Leave);
    // The headings fill columns 18 to 56 of row 5, the row that holds the "No *.* Files" text of
    // an empty pane, so closing the menu has to bring that text back.
    ExpectCells(r.snap("menu"), 18, 5, "   Name   Ext   Size      Date & Time  ");
    ExpectCells(r.snap("after"), 18, 5, " No *.* Files");
}

}  // namespace
