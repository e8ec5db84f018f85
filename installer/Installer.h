// CVINSTAL: the installer of Calvorine. It asks where the distribution disk, the program
// directory, AutoCAD and AUTOEXEC.BAT are, shows every answer in a summary column, lets the
// user confirm or re-enter them, and only then changes anything on disk: the program directory
// and the CALVO files, the copy of the program files, ACAD.PGP, ACAD.LSP, AUTOEXEC.BAT and the
// first CALVO.CFG. Plain procedures over the installer's own variables; the screen through
// ScreenKit.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ConfigRecord.h"
#include "ScreenKit.h"

// --- answers and flags ----------------------------------------------------------------------
extern BoundedString<2> SourceDrive;    // drive of the distribution disk, "A:"
extern BoundedString<2> ProgramDrive;   // drive that receives the program directory
extern BoundedString<12> ProgramSubdir; // program directory in the root of ProgramDrive
extern BoundedString<2> AcadDrive;
extern BoundedString<79> AcadSubdir;    // AutoCAD's directory, "\ACAD\": backslash at both ends
extern BoundedString<79> AcadFullPath;  // drive and directory as the picker last selected it
extern BoundedString<2> BootDrive;      // drive whose root holds AUTOEXEC.BAT
extern BoundedString<79> DosPath;       // PATH of the environment, cut to 79 characters
extern BoundedString<79> ProgramDir;    // ProgramDrive + "\" + ProgramSubdir
extern bool Aborted;                    // Esc: every later step is skipped
extern bool PathNeedsChange;            // ProgramDir is not an element of DosPath
extern bool LispProtected;              // ACAD.LSP is a compiled LISP file
extern int StartVideoMode;

// --- the installer's own text windows -------------------------------------------------------
// 0 the whole screen, 1 the picker's directory list, 2 the work area inside the frame.
struct InstallWindow {
    std::uint8_t Left, Top, Right, Bottom;
};
constexpr int InstallWindowCount = 3;
extern InstallWindow InstallWindows[InstallWindowCount];
extern std::uint8_t CurrentInstallWindow;
void FillInstallWindows();
void SelectInstallWindow(std::uint8_t n);

// Summary rows of the answers.
constexpr int SourceRow = 5, ProgramRow = 7, AcadRow = 9, BootRow = 11;

// --- screen ---------------------------------------------------------------------------------
void DrawInstallFrame();
// Clears the message area (rows 21-23) and writes the lines from row 21 on in the heading
// colours.
void ShowMessage(std::initializer_list<std::string_view> lines);
void ShowLabel(int row, std::string_view label);
void ShowAnswer(int row, std::string_view answer);
// The installer's error message box: as ScreenKit's MessageBox, but window 0 of the
// installer's table is selected when it closes.
void InstallMessageBox(std::string_view title, std::string_view text);
// The drive question: the key that ended it (a letter, Enter or Esc) is left in LastKey. The
// drive test after it is the library's TryDrive: its RestoreScreen, with this box closed
// already, puts back the screen as it stands.
void AskDriveLetter(std::string_view title, std::string_view current);
// The keys that answer the Yes/No questions with No.
extern const std::set<char> NoKeys;

// --- the dialogue ---------------------------------------------------------------------------
void StartInstaller();
void WelcomeScreen();
void AskSourceDrive();
void AskProgramDrive();
void AskProgramSubdir();
void AskAcadDrive();
void AskAcadDirectory();
void CheckSearchPath();
void AskBootDrive();
bool ConfirmAnswers();  // true on "Y"
void QuestionLoop();
void MakeChanges();
void EndScreen();
void RunInstaller();

// "ACAD" of "\R10\ACAD\", "\" of the root.
std::string LastComponent(std::string_view subdir);
// Whether `dir` is one of the first fifteen elements of a search path (exact comparison).
bool PathHoldsDir(std::string_view path, std::string_view dir);

// --- the changes on disk --------------------------------------------------------------------
std::string CalvoLspText();
std::string CalvoScrText();
std::string CalvoPgpText();
std::string CalvoBatText();
// AutoCAD releases from 3 September 1987, 23:28:00 on know the "." command prefix.
constexpr std::int32_t DotCommandsSince = 0x0F23BB80;
bool DotCommandsFor(std::int32_t acadExeTime);
ConfigRecord FirstConfig(std::int32_t acadExeTime);

void InstallProgramFiles();
void MergeIntoAcadFile(std::string_view kind);  // "PGP" or "LSP"
void CheckAcadLisp();
void EditAutoexec();
void WriteFirstConfig();

// --- the AutoCAD directory picker -----------------------------------------------------------
constexpr int MaxPickDirs = 300;
// Entry 1 is the listed directory itself, entries 2..PickCount its subdirectories.
extern BoundedString<12> PickDirs[MaxPickDirs + 2];
extern int PickCount;
extern int PickIndex;
extern std::uint8_t PickRow;
extern BoundedString<12> PickPrefix;

int PickListLines();  // min(PickCount, list height)
bool IsPickChar(char c);
void SortPickDirs();
// The first entry from 1 on that begins with PickPrefix, or 0.
int FindPickPrefix();
void PickAcadDirectory();
// The picker's box around PickAcadDirectory.
void RunDirectoryPicker();
