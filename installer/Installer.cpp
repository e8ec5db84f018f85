// The installation dialogue: start-up, the screen frame, the welcome text, the questions with
// their summary column, the confirmation, and the end screen.
#include "Installer.h"

#include <string>

#include "dos/Dos.h"
#include "keyboard/Keyboard.h"
#include "runtime/IoResult.h"
#include "video/Crt.h"

// Asks for the drives and directories, has them confirmed, and then runs the steps that change the
// disk. The answers travel in the globals below rather than in parameters, so a step depends on
// the questions having run before it. RunInstaller gives the order: StartInstaller sets the
// defaults that the questions offer, QuestionLoop repeats until the answers are confirmed,
// MakeChanges acts on them, and EndScreen closes. LastKey tells how a prompt ended and must be
// read before the next prompt replaces it. Once Aborted is set, the remaining questions and
// changes are skipped, but EndScreen still runs.
BoundedString<2> SourceDrive;
BoundedString<2> ProgramDrive;
BoundedString<12> ProgramSubdir;
BoundedString<2> AcadDrive;
// Kept with a backslash at both ends, as "\ACAD\", or as a single "\" for the root, because file
// names are built by plain joining: AcadDrive + AcadSubdir + "ACAD.EXE".
BoundedString<79> AcadSubdir;
BoundedString<79> AcadFullPath;
BoundedString<2> BootDrive;
// The copy of PATH used for the element test only; EditAutoexec reads the environment again to get
// the value at full length.
BoundedString<79> DosPath;
// Set by CheckSearchPath, not by the questions about the program drive and subdirectory; the
// change steps and EndScreen rely on that call having been made.
BoundedString<79> ProgramDir;
bool Aborted = false;
// Decides whether the boot drive is asked for, whether AUTOEXEC.BAT is edited, and whether the end
// screen asks for a reboot.
bool PathNeedsChange = false;
// Set by CheckAcadLisp from the first line of ACAD.LSP; true skips the LSP merge and brings up the
// note on the end screen.
bool LispProtected = false;
int StartVideoMode = 3;

InstallWindow InstallWindows[InstallWindowCount];
std::uint8_t CurrentInstallWindow = 0;

namespace {

constexpr char Double = static_cast<char>(205);      // ═
constexpr char TeeRight = static_cast<char>(204);    // ╠
constexpr char TeeLeft = static_cast<char>(185);     // ╣
constexpr char TitleOpen = static_cast<char>(181);   // ╡
constexpr char TitleClose = static_cast<char>(198);  // ╞

// With 25 rows the working window ends at row 19, the separator is on row 20, messages take rows
// 21 to 23, and the frame closes on row 24. A message therefore has room for three lines.
constexpr int MessageTop = 21, MessageBottom = 23;

BoundedString<2> LetterDrive(char letter) { return std::string(1, letter) + ":"; }

// A drive question answered: the letter, or 0 for Esc. Enter means the letter shown.
char DriveAnswer(std::string_view title, const BoundedString<2>& current) {
    // AskDriveLetter returns only on a letter from A to Z, Enter or Esc, so after the two tests
    // below LastKey must be a letter.
    AskDriveLetter(title, current.view());
    if (LastKey == 27) return 0;
    // An empty answer has no first character to return, so C stands in for it.
    if (LastKey == 13) return current.empty() ? 'C' : current[0];
    return LastKey;
}

// A drive question asked until Esc (0) or a letter that passes the drive test and, where a
// file is named, has it: letter + `file`. A missing file is reported as `missingText` + the
// drive, and the question is asked again.
char AskUsableDrive(std::initializer_list<std::string_view> message, std::string_view title,
                    const BoundedString<2>& current, std::string_view file = {}, std::string_view missingTitle = {},
                    std::string_view missingText = {}) {
    for (;;) {
        ShowMessage(message);
        const char letter = DriveAnswer(title, current);
        if (letter == 0) return 0;
        // A drive that fails the test brings the same question again, with no message from this
        // loop.
        if (!TryDrive(letter)) continue;
        // The colon comes with `file`: 'A' and ":CALVORIN.Exe" give "A:CALVORIN.Exe", looked up in
        // the current directory of A, while ":\AUTOEXEC.BAT" names the root.
        if (file.empty() || FileExists(std::string(1, letter) + std::string(file))) return letter;
        InstallMessageBox(missingTitle, std::string(missingText) + letter + ":");
    }
}

// The answer of a summary drive question: stored and shown at `row`; 0 (Esc) sets Aborted.
void AnswerDrive(char letter, BoundedString<2>& answer, int row) {
    // On Esc the earlier answer and its row on the screen stay as they were.
    if (letter == 0) {
        Aborted = true;
        return;
    }
    answer = LetterDrive(letter);
    ShowAnswer(row, answer.view());
}

}  // namespace

// Esc is in the set beside N, so callers look at LastKey afterwards to tell a refusal from a
// cancellation.
const std::set<char> NoKeys{27, 'N'};

// --- windows --------------------------------------------------------------------------------

void FillInstallWindows() {
    // ScreenRows must be set before this runs: 25 rows give a bottom of 19, which keeps the
    // separator and the message rows out of windows 1 and 2.
    const auto bottom = static_cast<std::uint8_t>(ScreenRows - 6);
    InstallWindows[0] = {1, 1, 80, ScreenRows};
    InstallWindows[1] = {3, 4, 15, bottom};
    InstallWindows[2] = {3, 4, 79, bottom};
}

void SelectInstallWindow(std::uint8_t n) {
    if (n < InstallWindowCount) {
        const InstallWindow& w = InstallWindows[n];
        pc::Window(w.Left, w.Top, w.Right, w.Bottom);
    }
    CurrentInstallWindow = n;
}

// --- screen ---------------------------------------------------------------------------------

void DrawInstallFrame() {
    UseNormalColours();
    // ClrScr clears only the current window, so the whole screen is selected first.
    pc::Window(1, 1, 80, ScreenRows);
    pc::ClrScr();
    DrawFrame(1, 1, 80, 24);
    UseHeadingColours();
    WriteAt(18, 3, NoNumber, "  C a l v o r i n e   I n s t a l l a t i o n  ");
    UseNormalColours();
    WriteAt(26, 24, NoNumber, std::string(1, TitleOpen) + "Calvorine Installation" + TitleClose);
    UseReverseColours();
    WriteAt(2, 25, NoNumber, "[Esc]");
    UseNormalColours();
    WriteAt(8, 25, NoNumber, "Exit");
    SelectInstallWindow(2);
}

void ShowMessage(std::initializer_list<std::string_view> lines) {
    // Limits the clearing to the message rows; the text itself is placed by screen coordinates,
    // hence the row count from MessageTop. An empty list just clears the area. The message window
    // stays selected on return, so code that clears or writes in another window has to select that
    // one first.
    pc::Window(3, MessageTop, 79, MessageBottom);
    pc::ClrScr();
    UseHeadingColours();
    int row = MessageTop;
    for (std::string_view line : lines) WriteAt(3, row++, NoNumber, line);
    UseNormalColours();
}

void ShowLabel(int row, std::string_view label) { WriteAt(17, row, NoNumber, label); }

void ShowAnswer(int row, std::string_view answer) {
    // Blanks the old answer, so that a shorter one leaves no tail of it behind. Columns 65 to 79
    // are 15 characters, exactly a drive, a backslash and a 12-character subdirectory, and end
    // just before the frame at column 80.
    WriteAt(65, row, NoNumber, std::string(15, ' '));
    UseHeadingColours();
    WriteAt(65, row, NoNumber, answer);
    UseNormalColours();
}

void InstallMessageBox(std::string_view title, std::string_view text) {
    MessageBox(title, text);  // its window 1 is none of the library's table here
    SelectInstallWindow(0);
}

void AskDriveLetter(std::string_view title, std::string_view current) {
    OpenBox(21, 10, 50, 13, title, false);
    pc::GotoXY(2, 2);
    pc::Write(current);
    ShowCursor();
    // Other keys are ignored without a sign; only a letter, Enter or Esc leaves the loop, and
    // DriveAnswer counts on that.
    for (;;) {
        const char key = pc::UpCase(pc::ReadKey());
        if (key == 0) {
            pc::ReadKey();  // an extended key is passed over whole: its scan code is no letter
            continue;
        }
        if (key >= 'A' && key <= 'Z') {
            LastKey = key;
            // Writes over the letter shown and leaves its colon: "C:" becomes "D:" when D is
            // typed.
            pc::GotoXY(2, 2);
            pc::Write(key);
            break;
        }
        if (key == 13 || key == 27) {
            LastKey = key;
            break;
        }
    }
    HideCursor();
    // Leaves the typed letter visible for a moment before the box goes; keys pressed meanwhile are
    // dropped so that they do not answer the next question.
    pc::Delay(300);
    FlushKeyboard();
    RestoreScreen();
}

// --- pure helpers ---------------------------------------------------------------------------

std::string LastComponent(std::string_view subdir) {
    // "\CAD\R10\" loses its last backslash and gives "R10"; "\ACAD\" gives "ACAD"; a name without
    // a backslash comes back unchanged.
    std::string s(subdir);
    if (!s.empty() && s.back() == '\\') s.pop_back();
    // The root "\" is empty once its backslash is gone, and is given back as "\", as is an empty
    // argument.
    if (s.empty()) return "\\";
    const std::size_t slash = s.rfind('\\');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

// Takes the elements off the front of the list one at a time and compares each with `dir`
// character for character. For "C:\DOS;C:\CALVO" and "C:\CALVO", the separator is at position 7,
// "C:\DOS" does not match, seven characters are erased, and the rest matches after the loop. At
// most 14 elements are taken off this way.
bool PathHoldsDir(std::string_view path, std::string_view dir) {
    std::string rest(path);
    int taken = 0;
    while (pc::Pos(';', rest) > 1 && taken < 14) {
        const int p = pc::Pos(';', rest);
        if (pc::Copy(rest, 1, p - 1) == dir) return true;
        rest.erase(0, static_cast<std::size_t>(p));
        ++taken;
    }
    // The last element has no separator after it, so the loop never compares it; what remains is
    // compared whole here.
    return rest != ";" && rest == dir;
}

// --- start-up and welcome -------------------------------------------------------------------

void StartInstaller() {
    // Keeps Ctrl-Break from ending the program in the middle of a step; Esc at a prompt is the way
    // out.
    pc::SetCheckBreak(false);
    pc::SetDosBreakFlag(false);
    // Read before the screen kit starts, because EndScreen returns to the mode that was active at
    // this point.
    StartVideoMode = pc::VideoMode();
    StartScreenKit();
    Aborted = false;
    LispProtected = false;
    PathNeedsChange = false;
    // Has to come before FillInstallWindows, which computes the window bottoms from it.
    ScreenRows = 25;
    ScreenStackTop = 1;
    FillInstallWindows();
    SelectInstallWindow(0);
    // The drive the installer was started from is the first default for the three drives; an
    // answer given later becomes the default if the questions are repeated.
    const BoundedString<2> current = LetterDrive(pc::CurrentDriveLetter());
    SourceDrive = current;
    ProgramDrive = current;
    AcadDrive = current;
    AcadSubdir = "\\ACAD\\";
    ProgramSubdir = "CALVO";
    AcadFullPath = AcadDrive + AcadSubdir;
    DrawInstallFrame();
}

void WelcomeScreen() {
    SelectInstallWindow(2);
    // Paired with the RestoreScreen below, which takes the welcome text away again.
    SaveScreen();
    static constexpr const char* Lines[] = {
        "Welcome ...",
        "",
        "The CVINSTAL program will guide you step by step through the complete",
        "installation process.  You will be allowed to verify that all configuration",
        "data is correct before any actions are performed.",
        "",
        "The following steps will be accomplished:",
        " 1) Install all of the necessary Calvorine program files.",
        " 2) Modify the ACAD.PGP file, saving the original file as ACADPGP.OLD",
        " 3) Modify the ACAD.LSP file, if it is not compiled.  The original will",
        "    be saved as ACADLSP.OLD.",
        " 4) Your AUTOEXEC.BAT file will be modified to include a path to the",
        "    Calvorine program.  The original will be saved as AUTOEXEC.OLD.",
        "",
        "You may press [Esc] at any time during the installation procedure to QUIT.",
    };
    for (const char* line : Lines) pc::WriteLn(line);
    AskYesNo(21, 19, 50, 22, "Type \"Y\" to proceed", "with the installation:", NoKeys);
    RestoreScreen();
    SelectInstallWindow(0);
    // The separator is drawn after the restore, which would otherwise wipe it out. Anything but Y
    // ends the installation here, before a question is asked.
    if (LastKey == 'Y')
        WriteAt(1, 20, NoNumber, std::string(1, TeeRight) + std::string(78, Double) + TeeLeft);
    else
        Aborted = true;
}

// --- the questions --------------------------------------------------------------------------

void AskSourceDrive() {
    ShowLabel(SourceRow, "Source Drive ..................................");
    // Only the drive is named: the current directory of that drive is searched.
    AnswerDrive(AskUsableDrive({"Enter the letter of the drive that contains the \"Calvorine\" disk.",
                                "or Press [Esc] to Quit."},
                               "Where is the CALVO disk?", SourceDrive, ":CALVORIN.Exe", "ERROR: Installation Disk",
                               "is NOT in drive "),
                SourceDrive, SourceRow);
}

void AskProgramDrive() {
    ShowLabel(ProgramRow, "Calvorine Program Location.....................");
    // No file is named, so a drive that passes TryDrive is enough.
    AnswerDrive(AskUsableDrive({"Enter the letter of the drive that the Calvorine Program will be installed",
                                "onto or Press [Esc] to QUIT."},
                               "CALVO Installation Drive?", ProgramDrive),
                ProgramDrive, ProgramRow);
}

void AskProgramSubdir() {
    ShowLabel(ProgramRow, "Calvorine Program Location.....................");
    ShowMessage({"Enter the Name of the Subdirectory to install the Calvorine files into",
                 "This subdirectory will be created in the Root directory on " + ProgramDrive + ".",
                 "or Press [Esc] to QUIT."});
    OpenBox(21, 10, 50, 13, "CALVO Subdirectory Name:", false);
    // The limit of 12 is the capacity of ProgramSubdir.
    EditLine(21, 10, 50, 13, ProgramSubdir, 12, false);
    RestoreScreen();
    if (LastKey == 27) {
        Aborted = true;
        return;
    }
    // Uses the same row as the drive question, so the bare drive "C:" is replaced by the full
    // location, such as "C:\CALVO".
    ShowAnswer(ProgramRow, ProgramDrive + "\\" + ProgramSubdir);
}

void AskAcadDrive() {
    ShowLabel(AcadRow, "AutoCAD Drive .................................");
    AnswerDrive(AskUsableDrive({"Enter the letter of the Drive that contains your AutoCAD program files.",
                                "This will allow the installation program to access ACAD.LSP and ACAD.PGP.",
                                "or Press [Esc] to QUIT."},
                               "What drive is AutoCAD on?", AcadDrive),
                AcadDrive, AcadRow);
}

void AskAcadDirectory() {
    // Both helpers read the globals at each call, so they follow every change of drive or
    // directory made below.
    auto acadExeThere = [] { return FileExists(AcadDrive + AcadSubdir + "ACAD.EXE"); };
    auto notFound = [] { InstallMessageBox("\"ACAD.EXE\" not found", "in " + AcadDrive + AcadSubdir); };

    ShowMessage({});
    ShowLabel(AcadRow, "AutoCAD Directory .............................");
    // Without ACAD.EXE in the current choice the search starts again at the root; the loop below
    // tests the root before it opens the picker.
    if (!acadExeThere()) {
        AcadSubdir = "\\";
    } else if (AcadSubdir == "\\ACAD\\") {
        ShowMessage({"Your AutoCAD files were found in the \\ACAD subdirectory.  If this is correct",
                     "type \"Y\".  Otherwise, type \"N\" and you will be allowed to select the proper",
                     "subdirectory."});
        AskYesNo(21, 10, 50, 13, "Is AutoCAD located in the",
                 AcadDrive + "\\" + LastComponent(AcadSubdir.view()) + " subdirectory?", NoKeys);
        // N also falls back to the root, which the loop accepts without the picker if ACAD.EXE is
        // there.
        if (LastKey == 'N') AcadSubdir = "\\";
        if (LastKey == 27) {
            Aborted = true;
            return;
        }
    }

    // Runs until ACAD.EXE is found or Esc is pressed. A picked directory without the file leads to
    // the drive question, and the next pass tests that same directory on the newly chosen drive.
    while (LastKey != 27) {
        if (acadExeThere()) break;
        ShowMessage({"Calvorine must know what directory your AutoCAD files are located in.",
                     "If \"ACAD.EXE\" is not found, Installation can't continue."});
        notFound();
        RunDirectoryPicker();
        // Copy counts from 1, so starting at 3 drops the drive: "C:\CAD\R10\" becomes "\CAD\R10\".
        AcadSubdir = pc::Copy(AcadFullPath.view(), 3, 79);
        if (LastKey == 27) break;
        if (acadExeThere()) continue;
        notFound();
        AskAcadDrive();
    }
    // Reached by Esc from the picker or from the drive question; both end the installation.
    if (LastKey == 27) {
        Aborted = true;
        return;
    }
    // Only the last part of the directory is shown, since a full path could run past the 15
    // columns of the answer.
    const std::string last = LastComponent(AcadSubdir.view());
    ShowAnswer(AcadRow, AcadDrive + last);
}

void CheckSearchPath() {
    DosPath = pc::GetEnv("PATH");
    PathNeedsChange = false;
    // Must follow the program drive and subdirectory questions and precede the changes, which use
    // ProgramDir for the batch and configuration files.
    ProgramDir = ProgramDrive + "\\" + ProgramSubdir;
    if (DosPath.empty())
        PathNeedsChange = true;
    else
        PathNeedsChange = !PathHoldsDir(DosPath.view(), ProgramDir.view());
}

void AskBootDrive() {
    // The program drive is tried first, and the user is asked only when its root holds no
    // AUTOEXEC.BAT.
    BootDrive = ProgramDrive;
    ShowLabel(BootRow, "AUTOEXEC.BAT location .........................");
    if (!FileExists(BootDrive + "\\AUTOEXEC.BAT")) {
        const char letter = AskUsableDrive(
            {"To modify your DOS Path, Calvorine must know what drive the AUTOEXEC.BAT", "file is located on."},
            "Drive AUTOEXEC.BAT is on?", BootDrive, ":\\AUTOEXEC.BAT", "ERROR: AUTOEXEC.BAT", "not found on drive ");
        if (letter == 0) {
            Aborted = true;
            return;
        }
        BootDrive = LetterDrive(letter);
    }
    ShowAnswer(BootRow, BootDrive + "\\");
}

bool ConfirmAnswers() {
    ShowMessage({"If the above information is correct, type \"Y\" to proceed.  Otherwise",
                 "type \"N\" and you will be allowed to re-enter the above information.",
                 "Press [Esc] to CANCEL the installation process."});
    AskYesNo(21, 15, 50, 18, "Is the above installation", "information correct?", NoKeys);
    if (LastKey == 27) Aborted = true;
    // N gives false without setting Aborted, which sends QuestionLoop round again; Esc gives false
    // and ends it.
    return LastKey == 'Y';
}

void QuestionLoop() {
    bool confirmed = false;
    while (!Aborted && !confirmed) {
        SelectInstallWindow(2);
        pc::ClrScr();
        PathNeedsChange = false;
        // The order matters: the AutoCAD directory is looked up on the drive just answered, and
        // the PATH test needs the program drive and subdirectory. Aborted is tested before each
        // question because Esc in one must keep the next from appearing.
        if (!Aborted) AskSourceDrive();
        if (!Aborted) AskProgramDrive();
        if (!Aborted) AskProgramSubdir();
        if (!Aborted) AskAcadDrive();
        if (!Aborted) AskAcadDirectory();
        if (!Aborted) CheckSearchPath();
        if (!Aborted && PathNeedsChange) AskBootDrive();
        if (!Aborted) confirmed = ConfirmAnswers();
    }
}

void MakeChanges() {
    // Goes first because it writes CALVO.PGP and CALVO.LSP, which the merges read. An N inside a
    // step returns here and the next step runs; a cancelled step sets Aborted and stops the rest,
    // but changes already made by earlier steps stay.
    if (!Aborted) InstallProgramFiles();
    if (!Aborted) MergeIntoAcadFile("PGP");
    // Sets LispProtected, which the next line depends on.
    if (!Aborted) CheckAcadLisp();
    if (!Aborted && !LispProtected) MergeIntoAcadFile("LSP");
    if (!Aborted && PathNeedsChange) EditAutoexec();
    if (!Aborted) WriteFirstConfig();
}

void EndScreen() {
    SelectInstallWindow(0);
    ShowCursor();
    pc::SetVideoMode(StartVideoMode);
    // Setting the mode gives the console the colours of the DOS prompt again.
    pc::SetTextAttr(0x07);
    pc::Window(1, 1, 80, ScreenRows);
    if (Aborted) {
        pc::WriteLn();
        pc::WriteLn("Calvorine Installation Aborted");
        pc::WriteLn();
        return;
    }
    pc::WriteLn("The Calvorine installation is now complete.");
    pc::Delay(2000);
    pc::WriteLn();
    {
        // The user is left in the program directory; a failure here is silent.
        pc::IoChecksOff checksOff;
        // Tried before the program directory, so that the user is at least in the root of that
        // drive if the directory cannot be entered.
        pc::ChDir(ProgramDrive + "\\");
        if (pc::IOResult() == 0) {
            pc::ChDir(ProgramDir.view());
            // Reading the result clears the error, so it is not carried over to a later file
            // operation.
            pc::IOResult();
        }
    }
    pc::WriteLn("Please run the \"CVConfig\" program at this time.");
    pc::WriteLn("Most of the defaults have been set to the anticipated values.");
    pc::WriteLn("However, you may wish to modify some of the settings.");
    pc::Delay(4000);
    if (PathNeedsChange) {
        pc::WriteLn();
        pc::WriteLn("NOTE: You must reboot your computer to allow the modifications");
        pc::WriteLn("      to your PATH to take effect.");
        pc::WriteLn();
        pc::Delay(2000);
    }
    if (LispProtected) {
        pc::WriteLn("** IMPORTANT **");
        pc::WriteLn("NOTE: The ACAD.LSP file located in your AutoCAD subdirectory is stored");
        pc::WriteLn("      in a protected format and can not be modified.  Refer to the ");
        pc::WriteLn("      README.NOW file located on the Calvorine diskette for information");
        pc::WriteLn("      on what actions to take.");
        pc::WriteLn();
        pc::Delay(2000);
    }
}

void RunInstaller() {
    // Comes first because it clears Aborted, which the welcome screen may set. The later calls
    // need no test between them, as the question loop, the changes and the end screen each look at
    // Aborted themselves.
    StartInstaller();
    WelcomeScreen();
    QuestionLoop();
    MakeChanges();
    EndScreen();
}
