// Leaving CALVORIN, run headless: the exit window, the hand-off menu under AutoCAD, the
// files Calvorin.SCR and CV.BAT left in the home directory, and Alt-N.
#include <gtest/gtest.h>

#include <string>

#include "BrowserRun.h"

using namespace calvotest;

namespace {

// C:\ACAD\DWG\HOUSE.DWG; the browser starts on C:\ACAD\ with DWG highlighted. The keys
// select HOUSE in the file pane and end the directory pane, which opens the exit window.
constexpr const char* SelectHouse = "<Enter><Enter><Esc>";

// Three outcomes can be told apart by the script file afterwards: "STALE" means the run left it
// alone, an empty file means the browser emptied it, and a command line means a drawing was handed
// over. Call it before the run. A test that needs a particular configuration adds it separately.
void HouseDrive(BrowserDrive& b) {
    b.file("ACAD/DWG/HOUSE.DWG");
    b.state("C:\\ACAD\\DWG\\");
    // AutoCAD's command makes an empty script before it starts the browser; a stale one
    // shows whether anything was written.
    WriteFile(b.homeDir() / "Calvorin.SCR", "STALE\r\n");
}

// Each case opens the menu through the exit window and then types its own keys, so letters and
// arrow keys are both shown to reach the same script line. The digit 2 goes with an existing
// drawing; a name made with Alt-N gets 1 instead. Inserting carries no digit, and its Y answer
// puts an asterisk before the path.
TEST(HandOffMenu, WritesTheScriptLineOfEveryChoice) {
    struct Case {
        const char* keys;  // in the menu
        // With dots on, every command word in the line gets one, not only the first: "SAVE  QUIT Y
        // 2" becomes ".SAVE  .QUIT Y 2". The two spaces after SAVE matter, because AutoCAD reads a
        // space in a script as Enter, so the second one accepts the file name it offers.
        bool dots;
        const char* line;
    } cases[] = {
        {"E", false, "END 2 C:\\ACAD\\DWG\\HOUSE"},
        {"s", false, "SAVE  QUIT Y 2 C:\\ACAD\\DWG\\HOUSE"},
        {"QY", false, "QUIT Y 2 C:\\ACAD\\DWG\\HOUSE"},
        {"IY", false, "INSERT *C:\\ACAD\\DWG\\HOUSE"},
        {"IN", false, "INSERT C:\\ACAD\\DWG\\HOUSE"},
        {"<Down><Down><Enter>y", false, "QUIT Y 2 C:\\ACAD\\DWG\\HOUSE"},
        {"<Up><Enter>N", false, "INSERT C:\\ACAD\\DWG\\HOUSE"},  // Up from End wraps to Insert
        {"<Enter>", true, ".END 2 C:\\ACAD\\DWG\\HOUSE"},
        {"S", true, ".SAVE  .QUIT Y 2 C:\\ACAD\\DWG\\HOUSE"},
        {"QY", true, ".QUIT Y 2 C:\\ACAD\\DWG\\HOUSE"},
        {"IY", true, ".INSERT *C:\\ACAD\\DWG\\HOUSE"},
        {"IN", true, ".INSERT C:\\ACAD\\DWG\\HOUSE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + (c.dots ? " with dots" : ""));
        // A fresh drive for each case keeps the script and state file of one choice from
        // satisfying the checks of the next.
        BrowserDrive b;
        HouseDrive(b);
        BrowserConfig cfg;
        cfg.dotCommands = c.dots;
        b.config(cfg);
        RunResult r = b.run(std::string(SelectHouse) + "<Enter>" + c.keys, true, {"HOUSE"});
        EXPECT_EQ(r.exitCode, 1) << r.stderrText;
        // The whole file is compared, so the line must replace the stale text rather than follow
        // it, and must end with CR LF.
        EXPECT_EQ(b.homeFile("Calvorin.SCR"), std::string(c.line) + "\r\n");
        EXPECT_FALSE(b.hasHomeFile("CV.BAT"));
        // The place is remembered for the next run: C:\ACAD\ with DWG (entry 2) highlighted.
        EXPECT_EQ(b.homeFile("CVDfault.Cfg"), "C:\r\nC:\\ACAD\\\r\n*.*\r\n2\r\n2\r\n1\r\n");
    }
}

// A single run walks through the menu and both questions and backs out of each, with a snapshot at
// every stop. No choice is ever completed, so the run ends back in browsing.
TEST(HandOffMenu, ScreensOfTheMenuAndItsQuestions) {
    BrowserDrive b;
    HouseDrive(b);
    RunResult r = b.run(std::string(SelectHouse) + "<snap exitwin><Enter><snap menu>"
                            "Q<snap quit>N<snap back>I<snap insert><Esc><snap back2>"
                            "<Esc><snap resumed>",
                        true, {"HOUSE"});
    EXPECT_EQ(r.exitCode, 86) << r.stderrText;  // the keys ran out while browsing
    // Opening the menu and its questions must not write anything; the script changes only once a
    // choice is final.
    EXPECT_EQ(b.homeFile("Calvorin.SCR"), "STALE\r\n");

    const Snapshot& w = r.snap("exitwin");
    EXPECT_EQ(w.text(30, 8, 11), "Exit Window");
    EXPECT_EQ(w.text(20, 10, 13), "Current Path:");
    EXPECT_EQ(w.attr(20, 10), ReverseAttr);
    // The blank after DWG is part of the check: it shows that the path ends there, without a
    // closing backslash.
    EXPECT_EQ(w.text(34, 10, 6), "C:DWG ");
    EXPECT_EQ(w.attr(34, 10), HeadingAttr);
    EXPECT_EQ(w.text(34, 12, 6), "HOUSE ");
    EXPECT_EQ(w.text(20, 14, 29), "Press [Enter] to Load AutoCAD");
    EXPECT_EQ(w.text(21, 15, 29), "Press [Esc] to Exit Calvorine");
    EXPECT_EQ(w.text(22, 16, 24), " Press Any Key to Resume");
    EXPECT_EQ(w.text(59, 18, 21), std::string(21, ' '));  // the hint beside the box is gone

    const Snapshot& m = r.snap("menu");
    // Widths are counted in screen columns, not bytes: "End " and two line characters take 6
    // columns, and 24 blanks fill the rest of the 30.
    EXPECT_EQ(m.text(21, 10, 30), "End ─┐                        ");
    EXPECT_EQ(m.text(21, 11, 30), "Save─┤ Current Drawing File   ");
    EXPECT_EQ(m.text(21, 12, 30), "Quit─┘                        ");
    EXPECT_EQ(m.text(21, 14, 20), "Insert File As Block");
    EXPECT_EQ(m.text(23, 16, 21), "Press [Esc] to Resume");
    EXPECT_EQ(m.attr(21, 10), ReverseAttr);  // End is selected
    // Column 24 is the blank after "End", so the selection bar must reach past the word itself.
    EXPECT_EQ(m.attr(24, 10), ReverseAttr);
    EXPECT_EQ(m.attr(21, 11), HeadingAttr);  // the key letter of the others
    EXPECT_EQ(m.attr(22, 11), NormalAttr);
    // The text starts in column 23 and "Press " takes six columns, which puts the opening bracket
    // in column 29.
    EXPECT_EQ(m.attr(29, 16), HeadingAttr);  // [Esc]

    const Snapshot& q = r.snap("quit");
    EXPECT_EQ(q.text(20, 10, 4), "Quit");
    EXPECT_EQ(q.text(23, 12, 22), "Really Want to Discard");
    EXPECT_EQ(q.text(23, 14, 20), "Drawing File? (Y/N) ");
    EXPECT_TRUE(q.cursorShown);
    EXPECT_EQ(q.text(71, 25, 5), "HOUSE");
    // Bit 0x80 of a text-mode attribute makes the character blink; the colours below it stay those
    // of the reverse bar.
    EXPECT_EQ(q.attr(71, 25), ReverseAttr | 0x80);  // the current drawing blinks

    // N brings the menu back, and the drawing name stops blinking.
    const Snapshot& back = r.snap("back");
    EXPECT_EQ(back.text(21, 11, 30), "Save─┤ Current Drawing File   ");
    EXPECT_EQ(back.attr(71, 25), ReverseAttr);
    EXPECT_FALSE(back.cursorShown);

    const Snapshot& i = r.snap("insert");
    EXPECT_EQ(i.text(20, 10, 6), "Insert");
    EXPECT_EQ(i.text(23, 12, 19), "EXPLODE Block While");
    EXPECT_EQ(i.text(23, 13, 17), "Inserting? (Y/N) ");
    // Esc in the Insert question brings the menu back; Esc in the menu resumes browsing.
    EXPECT_EQ(r.snap("back2").text(21, 11, 30), "Save─┤ Current Drawing File   ");
    const Snapshot& res = r.snap("resumed");
    // Row 8 carries the window's title, so its absence there is how these tests recognise that the
    // exit window has closed.
    EXPECT_EQ(res.row(8).find("Exit Window"), std::string::npos);
    // Resuming keeps the selection: HOUSE.DWG still stands as the chosen file.
    EXPECT_EQ(Trimmed(res.text(65, 17, 14)), "HOUSE.DWG");
}

// With nothing selected, row 14 offers to resume where it would otherwise offer to load AutoCAD,
// and Enter then counts as just another key.
TEST(ExitWindow, EnterWithoutADrawingChangesNothing) {
    BrowserDrive b;
    HouseDrive(b);
    RunResult r = b.run("<Esc><snap exitwin><Enter><snap after>", true);
    EXPECT_EQ(r.exitCode, 86) << r.stderrText;
    EXPECT_EQ(r.snap("exitwin").text(20, 14, 25), "  Press Any Key to Resume");
    EXPECT_EQ(r.snap("after").row(8).find("Exit Window"), std::string::npos);
    EXPECT_EQ(b.homeFile("Calvorin.SCR"), "STALE\r\n");
    EXPECT_FALSE(b.hasHomeFile("CV.BAT"));
}

// HOUSE is selected here, yet Esc must not hand it over. The script is emptied in both modes,
// while the exit code is 1 under AutoCAD and 0 from DOS.
TEST(ExitWindow, EscLeavesEmptyFilesAndTheExitCode) {
    for (bool acad : {true, false}) {
        SCOPED_TRACE(acad ? "under AutoCAD" : "from DOS");
        BrowserDrive b;
        HouseDrive(b);
        // Old content makes both results visible: under AutoCAD it must survive unchanged, and
        // from DOS it must be replaced.
        WriteFile(b.homeDir() / "CV.BAT", "Acad C:\\OLD\r\n");
        RunResult r = b.run(std::string(SelectHouse) + "<Esc>", acad);
        EXPECT_EQ(r.exitCode, acad ? 1 : 0) << r.stderrText;
        EXPECT_EQ(b.homeFile("Calvorin.SCR"), "");
        // Outside AutoCAD CV.BAT holds only CD\; under AutoCAD it is not touched.
        EXPECT_EQ(b.homeFile("CV.BAT"), acad ? "Acad C:\\OLD\r\n" : "CD\\\r\n");
    }
}

TEST(WriteStartBatch, StartsAutoCadAndRunsTheBrowserAgainWhenSoConfigured) {
    for (bool rerun : {true, false}) {
        SCOPED_TRACE(rerun ? "rerun" : "no rerun");
        BrowserDrive b;
        HouseDrive(b);
        BrowserConfig cfg;
        cfg.rerunAfterAcad = rerun;
        b.config(cfg);
        // From DOS there is no menu in between, so Enter in the exit window writes the batch file
        // and ends the browser at once.
        RunResult r = b.run(std::string(SelectHouse) + "<Enter>");
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        EXPECT_EQ(b.homeFile("CV.BAT"),
                  std::string("Acad C:\\ACAD\\DWG\\HOUSE\r\n") + (rerun ? "CALVO\r\n" : ""));
        EXPECT_EQ(b.homeFile("Calvorin.SCR"), "");
        EXPECT_EQ(b.homeFile("CVDfault.Cfg"), "C:\r\nC:\\ACAD\\\r\n*.*\r\n2\r\n2\r\n1\r\n");
    }
}

TEST(WriteStartBatch, AFailureToWriteKeepsTheBrowserRunning) {
    // The home directory is on D: and the drawing on C:, so the read-only option set below blocks
    // the browser's own files but not the browsing.
    BrowserDrive b("d");
    b.file("ACAD/DWG/HOUSE.DWG");
    b.state("C:\\ACAD\\DWG\\");
    b.secondDriveOptions(":ro");
    // The first Enter after the selection attempts the write and brings up the message; the second
    // only dismisses it, and the browser goes on.
    RunResult r = b.run(std::string(SelectHouse) + "<Enter><snap error><Enter><snap resumed>");
    EXPECT_EQ(r.exitCode, 86) << r.stderrText;
    const Snapshot& e = r.snap("error");
    EXPECT_EQ(e.text(23, 11, 21), "Error Writing to File");
    EXPECT_EQ(e.text(23, 12, 8), "\"CV.BAT\"");
    EXPECT_EQ(r.snap("resumed").row(8).find("Exit Window"), std::string::npos);
    EXPECT_FALSE(b.hasHomeFile("CV.BAT"));
}

TEST(WriteStartBatch, AFullDiskKeepsTheOldBatchFileAndStateFileWhole) {
    const std::string oldBatch = "Acad C:\\OLD\\PLAN\r\nCALVO\r\n";
    // No room at all: CV.BAT cannot be written. Room for CV.BAT but not for CVDfault.Cfg.
    for (int room : {0, 40}) {
        // Counting in bytes, the new CV.BAT needs 24 for the Acad line and 7 for CALVO, 31 in all,
        // which fits in 40. The 9 left are too few for the 28 of the state file.
        SCOPED_TRACE(room);
        BrowserDrive b("d");
        b.file("ACAD/DWG/HOUSE.DWG");
        b.state("C:\\ACAD\\DWG\\");
        WriteFile(b.homeDir() / "CV.BAT", oldBatch);
        const std::string oldState = b.homeFile("CVDfault.Cfg");
        b.secondDriveOptions(":full=" + std::to_string(room));
        RunResult r = b.run(std::string(SelectHouse) + "<Enter><snap after><Enter>");
        // Both rounds must leave the earlier state complete, neither cut short nor emptied by a
        // save that failed.
        EXPECT_EQ(b.homeFile("CVDfault.Cfg"), oldState);
        if (room == 0) {
            EXPECT_EQ(r.snap("after").text(23, 11, 21), "Error Writing to File");
            EXPECT_EQ(b.homeFile("CV.BAT"), oldBatch);
        } else {
            // Failing to save the place does not hold up the hand-off: the browser still ends
            // normally with a complete batch file.
            EXPECT_EQ(r.exitCode, 0) << r.stderrText;
            EXPECT_EQ(b.homeFile("CV.BAT"), "Acad C:\\ACAD\\DWG\\HOUSE\r\nCALVO\r\n");
        }
    }
}

// Under AutoCAD the write happens only after a menu choice, so E triggers the error here, and
// dismissing it leads back to browsing rather than to the menu.
TEST(HandOffMenu, AFailureToWriteTheScriptKeepsTheBrowserRunning) {
    BrowserDrive b("d");
    b.file("ACAD/DWG/HOUSE.DWG");
    b.state("C:\\ACAD\\DWG\\");
    b.secondDriveOptions(":ro");
    RunResult r = b.run(std::string(SelectHouse) + "<Enter>E<snap error><Enter><snap resumed>",
                        true);
    EXPECT_EQ(r.exitCode, 86) << r.stderrText;
    const Snapshot& e = r.snap("error");
    EXPECT_EQ(e.text(23, 11, 21), "Error Writing to File");
    EXPECT_EQ(e.text(23, 12, 14), "\"Calvorin.SCR\"");
    EXPECT_EQ(r.snap("resumed").row(8).find("Exit Window"), std::string::npos);
}

// The typed name is put in upper case and joined to the directory being browsed, although no such
// file exists yet.
TEST(NameNewDrawing, HandsOffTheNewNameWithDigitOne) {
    BrowserDrive b;
    HouseDrive(b);
    RunResult r = b.run("<Alt-N><snap box>newone<Enter><snap exitwin><Enter>E", true);
    EXPECT_EQ(r.exitCode, 1) << r.stderrText;
    const Snapshot& box = r.snap("box");
    EXPECT_EQ(box.text(23, 11, 22), "New Drawing File Name:");
    EXPECT_EQ(box.text(23, 12, 4), ".DWG");
    const Snapshot& w = r.snap("exitwin");
    EXPECT_EQ(Trimmed(w.text(34, 10, 14)), "C:DWG");
    EXPECT_EQ(Trimmed(w.text(34, 12, 14)), "NEWONE");  // the extension typed is dropped
    EXPECT_EQ(w.text(20, 14, 29), "Press [Enter] to Load AutoCAD");
    // Esc gives up the new name in this window instead of leaving the browser, so the line
    // offering to exit must be blank.
    EXPECT_EQ(w.text(21, 15, 29), std::string(29, ' '));  // no "Press [Esc] to Exit"
    EXPECT_EQ(b.homeFile("Calvorin.SCR"), "END 1 C:\\ACAD\\DWG\\NEWONE\r\n");
}

TEST(NameNewDrawing, EscOrAnyKeyInTheExitWindowDropsTheName) {
    for (const char* key : {"<Esc>", "x"}) {
        SCOPED_TRACE(key);
        BrowserDrive b;
        HouseDrive(b);
        // The key under test closes the exit window and drops the name. Of the two Esc that
        // follow, the first opens the window again and the second leaves.
        RunResult r = b.run(std::string("<Alt-N>NEW<Enter>") + key + "<snap dropped><Esc><Esc>",
                            true);
        EXPECT_EQ(r.exitCode, 1) << r.stderrText;
        const Snapshot& s = r.snap("dropped");
        EXPECT_EQ(s.row(8).find("Exit Window"), std::string::npos);
        EXPECT_EQ(Trimmed(s.text(65, 15, 14)), "None");
        EXPECT_EQ(Trimmed(s.text(65, 17, 14)), "None");
        // The second Esc leaves the browser as usual, with an empty script.
        EXPECT_EQ(b.homeFile("Calvorin.SCR"), "");
    }
}

TEST(NameNewDrawing, AnEmptyNameIsNoChoice) {
    BrowserDrive b;
    HouseDrive(b);
    RunResult r = b.run("<Alt-N><Enter><snap after>", true);
    EXPECT_EQ(r.exitCode, 86) << r.stderrText;
    EXPECT_EQ(r.snap("after").row(8).find("Exit Window"), std::string::npos);
    EXPECT_EQ(Trimmed(r.snap("after").text(65, 17, 14)), "None");
}

// The path has 61 characters of directories, so the full line is 17 + 3 + 61 + 6 = 87 long. The
// cut takes the last 8, "GG\HOUSE", and CR LF follows the 79 that remain.
TEST(HandOffMenu, AScriptLineLongerThan79CharactersIsCut) {
    const std::string dirs = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGG";
    std::string dosDirs = dirs;
    for (char& c : dosDirs)
        if (c == '/') c = '\\';
    BrowserDrive b;
    b.file(dirs + "/HOUSE.DWG");
    b.state("C:\\" + dosDirs + "\\");
    BrowserConfig cfg;
    cfg.dotCommands = true;
    // This mode ends in the drawing's directory, so the run does not depend on an AutoCAD
    // directory being present.
    cfg.exitDirMode = 0x02;
    b.config(cfg);
    RunResult r = b.run(std::string(SelectHouse) + "<Enter>S", true);
    ASSERT_EQ(r.exitCode, 1) << r.stderrText << ScreenText(r, "end");
    const std::string full = ".SAVE  .QUIT Y 2 C:\\" + dosDirs + "\\HOUSE";
    // Guards the test itself: with shorter directory names nothing would be cut and the comparison
    // below would prove nothing.
    ASSERT_GT(full.size(), 79u);
    EXPECT_EQ(b.homeFile("Calvorin.SCR"), full.substr(0, 79) + "\r\n");
}

TEST(ChangeToExitDir, OnlyModeOneGoesToTheAutoCadDirectory) {
    // AcadDir does not exist: going there fails and says so; the drawing's directory exists.
    struct Case {
        std::uint8_t mode;
        bool toAcad;
    } cases[] = {{0x01, true}, {0x00, false}, {0x02, false}, {0x03, false}};
    for (const Case& c : cases) {
        // The cast makes the trace show a number; a std::uint8_t would be printed as a character.
        SCOPED_TRACE(int(c.mode));
        BrowserDrive b;
        HouseDrive(b);
        BrowserConfig cfg;
        cfg.acadDir = "C:\\NOWHERE";
        cfg.exitDirMode = c.mode;
        b.config(cfg);
        // In mode 1 the message box is waiting when the snapshot key is read, and Enter then
        // closes it. In the other modes the browser has already ended, so no snapshot is taken.
        RunResult r = b.run(std::string(SelectHouse) + "<Enter>E<snap leaving><Enter>", true);
        EXPECT_EQ(r.exitCode, 1) << r.stderrText;  // the browser still ends
        // The script is complete even when the change of directory fails.
        EXPECT_EQ(b.homeFile("Calvorin.SCR"), "END 2 C:\\ACAD\\DWG\\HOUSE\r\n");
        if (c.toAcad) {
            ASSERT_TRUE(r.has("leaving"));
            const Snapshot& s = r.snap("leaving");
            EXPECT_EQ(s.text(23, 11, 17), "Error Changing to");
            EXPECT_EQ(s.text(23, 12, 17), "AutoCAD directory");
        } else {
            EXPECT_FALSE(r.has("leaving"));  // no message box waited for a key
        }
    }
}

TEST(ChangeToExitDir, TheBrowserEndsInTheDirectoryOfItsMode) {
    // The browser runs from a stand-in of the command interpreter, which reports the current
    // directory it finds once the browser has ended.
    struct Case {
        std::uint8_t mode;
        bool acad;
        const char* dir;
    } cases[] = {
        {0x01, true, "C:\\ACAD"},      {0x00, true, "C:\\ACAD\\DWG"},
        {0x02, true, "C:\\ACAD\\DWG"}, {0x03, true, "C:\\ACAD\\DWG"},
        {0x01, false, "C:\\ACAD"},     {0x03, false, "C:\\ACAD\\DWG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.acad ? " under AutoCAD" : " from DOS"));
        BrowserDrive b;
        HouseDrive(b);
        b.dir("OTHER");
        BrowserConfig cfg;
        cfg.exitDirMode = c.mode;
        b.config(cfg);
        const fs::path out = b.root() / "dir.txt";
        // From DOS, Enter alone completes the hand-off; under AutoCAD the menu needs E as well.
        RunResult r = b.start(EXIT_DIR_PROBE, std::string(SelectHouse) + (c.acad ? "<Enter>E" : "<Enter>"),
                              c.acad, {out.string(), "C:\\CALVO\\CALVORIN.EXE"});
        // The probe passes on the browser's exit code, or 200 plus the DOS error if it could not
        // start it, so this check also catches a failed start.
        EXPECT_EQ(r.exitCode, c.acad ? 1 : 0) << r.stderrText;
        EXPECT_EQ(ReadFile(out), c.dir);
    }
    // Leaving without a drawing does not change the directory.
    BrowserDrive b;
    HouseDrive(b);
    const fs::path out = b.root() / "dir.txt";
    RunResult r = b.start(EXIT_DIR_PROBE, "<Esc><Esc>", false, {out.string(), "C:\\CALVO\\CALVORIN.EXE"});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(ReadFile(out), "C:\\");
}

}  // namespace
