// The viewer and the DOS shell as child programs of the browser.
#include "ChildPrograms.h"

#include "CommandLoop.h"
#include "CopyMove.h"
#include "FilePane.h"
#include "MainScreen.h"
#include "Model.h"
#include "Sorting.h"
#include "Swap.h"
#include "dos/Dos.h"
#include "video/Crt.h"

bool (*PrepareSwapProc)(std::int32_t last, std::string_view swapFileName) = nullptr;
std::uint16_t (*RunSwappedProc)(std::string_view path, std::string_view commandLine) = nullptr;
void (*ReleaseSwapProc)() = nullptr;

int StartVideoMode = 3;

namespace {

constexpr char KeyEsc = 27;

// The browser's program data that goes out with the image while a child runs.
void AddBrowserDataToImage() {
    AddToImage(DirList, sizeof DirList);
    AddToImage(FileList, sizeof FileList);
    AddToImage(DriveStates, sizeof DriveStates);
    AddToImage(&CurrentPath, sizeof CurrentPath);
    AddToImage(&SearchSpec, sizeof SearchSpec);
    AddToImage(&FileMask, sizeof FileMask);
    AddToImage(&SelectedPath, sizeof SelectedPath);
    AddToImage(&SelectedFile, sizeof SelectedFile);
    AddToImage(&Config, sizeof Config);
    AddToImage(&HomeDir, sizeof HomeDir);
    AddToImage(ScreenStack, sizeof ScreenStack);
    AddToImage(WindowTable, sizeof WindowTable);
}

// Reports a failed directory change; true when it failed.
bool ChangeDir(std::string_view dir) {
    pc::IoChecksOff checksOff;
    pc::ChDir(dir);
    return ReportError(static_cast<std::uint16_t>(pc::IOResult()), true);
}

// The tree and the file list read afresh and drawn as at start-up (the disk may have
// changed while the shell ran).
void ReloadPanes() {
    ValidateCurrentPath(true);
    ReadDirList();
    CheckDirLimit();
    SortDirs(2, DirCount);
    if (DirIndex > DirCount || DirIndex < 1) {
        DirIndex = 1;
        DirRow = 1;
    }
    ShowPath(DirIndex);
    SelectWindow(1);
    DrawDirPane();
    HighlightDirEntry();
    if (AutoRefresh) RefreshFilePane(true);
    SelectWindow(1);
}

}  // namespace

void InstallSwapProcedures() {
    PrepareSwapProc = PrepareSwap;
    RunSwappedProc = RunSwapped;
    ReleaseSwapProc = ReleaseSwap;
    InstallSwapExitProc();
    pc::SetChildMemoryNeed(ViewerMemoryNeed);
    StartVideoMode = pc::VideoMode();
    static bool imageLaidOut = false;
    if (!imageLaidOut) {
        imageLaidOut = true;
        AddBrowserDataToImage();
    }
}

namespace {
constexpr int MostSwapFiles = 99;
pc::NameHold SwapFileHold;
std::string HeldSwapFile;
}  // namespace

std::string SwapFilePath() {
    if (pc::HoldsName(SwapFileHold)) return HeldSwapFile;
    pc::ReleaseHold(SwapFileHold);
    for (int n = 1; n <= MostSwapFiles; ++n) {
        const std::string name = HomeDir + "Swap" + (n == 1 ? "" : std::to_string(n)) + ".$$$";
        pc::TakeHold(SwapFileHold, name);
        if (pc::DosError == 0) return HeldSwapFile = name;
        if (pc::DosError != pc::SharingViolation) break;  // the home directory holds none
    }
    return {};
}

void StartSwapping() {
    SwapAvailable = true;
    if (!PrepareSwapProc(HeapTop(), SwapFilePath())) SwapAvailable = false;
}

void RenewSwap() {
    ReleaseSwapProc();
    if (!PrepareSwapProc(HeapTop(), SwapFilePath())) SwapAvailable = false;
}

std::string ViewerPath() { return HomeDir + "Skimmo.EXE"; }

std::uint16_t TryOpenForReading(std::string_view name) {
    pc::IoChecksOff checksOff;
    pc::DosFile file;
    const int savedMode = pc::FileMode;
    pc::FileMode = 0;
    pc::Assign(file, name);
    pc::Reset(file);
    pc::FileMode = savedMode;
    int code = pc::IOResult();
    if (code == 0) {
        pc::Close(file);
        code = pc::IOResult();
    }
    return static_cast<std::uint16_t>(code);
}

void ViewFile() {
    const std::string fullName = StripTail(SearchSpec, FileMask) + FileList[FileIndex].Name + "." +
                                 FileList[FileIndex].Ext;

    // The file is opened for reading as it is (the viewer reads it so too): a read-only,
    // hidden or system file opens as well, and a browser killed while the viewer runs never
    // leaves its attribute changed.
    if (!ReportError(TryOpenForReading(fullName), true)) {
        if (!FileExists(ViewerPath())) {
            MessageBox("Unable to View File:", "\"Skimmo.EXE\" Not Found");
        } else {
            pc::SwapVectors();
            if (CheckFreeMemory(ViewerMemoryNeed) != 0) {
                ReportError(RunSwappedProc(ViewerPath(), fullName), true);
                RenewSwap();
            } else {
                pc::Exec(ViewerPath(), fullName);
            }
            pc::SwapVectors();
            // The viewer puts back the screen it found: nothing to redraw.
        }
    }

    SelectWindow(2);
}

void ShellToDos() {
    if (RunningUnderAcad() && !Config.ShellUnderAcad) {
        ReportError(1003, true);
        SelectWindow(1);
        return;
    }

    std::string keptDir;
    pc::GetDir(0, keptDir);

    std::string dir = StripTail(SearchSpec, "\\" + FileMask);
    if (dir.size() == 2 && dir[1] == ':') dir += '\\';
    if (!ChangeDir(dir)) {
        AskYesNo(21, 10, 50, 13, "Shelling to DOS", "Continue?", {KeyEsc, 'N'});
        if (LastKey == 'Y') {
            // The screen as the video mode at start leaves it, the whole screen the window.
            pc::SetVideoMode(StartVideoMode);
            pc::Window(1, 1, pc::ScreenColumns, ScreenRows);
            ShowCursor();
            UseReverseColours();
            WriteAt(1, ScreenRows, NoNumber, "Type \"EXIT\" to Return to Calvorine");
            UseNormalColours();
            pc::GotoXY(1, 1);

            const std::string shell = pc::GetEnv("COMSPEC");
            pc::SwapVectors();
            if (SwapAvailable) {
                ReportError(RunSwappedProc(shell, ""), true);
                RenewSwap();
            } else {
                pc::Exec(shell, "");
            }
            pc::SwapVectors();
            HideCursor();

            SelectWindow(0);
            pc::ClrScr();
            ListHeight = ScreenRows - 6;
            InitWindowTable();
            DrawMainScreen();
            ShowBytesFree(CurrentDrive.empty() ? 0 : pc::UpCase(CurrentDrive[0]) - 'A' + 1);
            if (CopyPending || MovePending) ShowFromPanel();
            ChangeDir(CurrentDrive + "\\");
            ReloadPanes();
        }
    }

    ChangeDir(keptDir);
    SelectWindow(1);
}
