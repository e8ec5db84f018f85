// The directory-pane loop and the navigation commands.
#include "CommandLoop.h"

#include <algorithm>
#include <cstdlib>

#include "ChildPrograms.h"
#include "CopyMove.h"
#include "DirsDrives.h"
#include "FilePane.h"
#include "Handoff.h"
#include "Help.h"
#include "MainScreen.h"
#include "Model.h"
#include "Search.h"
#include "Sorting.h"
#include "dos/Dos.h"
#include "keyboard/Keyboard.h"
#include "video/Crt.h"

// Runs the directory pane: CommandLoop reads a key, dispatches it as an ordinary or extended key,
// and repeats until CommandLoopDone is set. The navigation commands share DirIndex (the entry) and
// DirRow (its screen row). A move changes these, calls ShowPath, which rebuilds SearchSpec, and
// then RefreshFilePane, which lists the files SearchSpec names, so ShowPath has to come before a
// rescan. AutoRefresh turned off lets several moves run with a single scan at the end.
// FileListLoaded false means a scan was skipped because a movement key was waiting, and it is made
// up later.
BoundedString<13> SpeedText;
bool CommandLoopDone = false;

// Ends at column 79: a character in the last cell of the screen would scroll it.
const char* const ProductNotice = "Calvorine 1.0 Drawing Browser";

namespace {

constexpr char KeyBackspace = 8, KeyEnter = 13, KeyEsc = 27;

// Extended keys arrive as a zero followed by one of these scan codes, so they are compared with
// the second byte read, not with a character.
enum Scan : unsigned char {
    ScanAltO = 24, ScanAltR = 19, ScanAltS = 31, ScanAltD = 32, ScanAltF = 33, ScanAltC = 46,
    ScanAltN = 49, ScanAltM = 50, ScanF1 = 59, ScanHome = 71, ScanUp = 72, ScanPgUp = 73,
    ScanRight = 77, ScanEnd = 79, ScanDown = 80, ScanPgDn = 81, ScanIns = 82, ScanDel = 83,
};

// The characters of a DOS file name as the line editor accepts them.
bool IsNameChar(char c) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    switch (c) {
        case '!': case '#': case '$': case '%': case '&': case '\'': case '(': case ')':
        case '-': case '.': case '[': case ']': case '^': case '_': case '{': case '}':
        case '~': case '@': case '"': case '`':
            return true;
        default:
            return false;
    }
}

// A root path such as "C:\" has three characters, and a longer one has a directory to leave.
bool AtRoot() { return CurrentPath.size() <= 3; }

void EraseSpeedText() {
    SpeedText.clear();
    ShowSpeedText("");
}

// Up or Down at the end of the list: only a skipped scan is made up.
void RescanIfSkipped() {
    // Holding an arrow key makes ScanFiles skip its work, so the last entry reached may have no
    // file list yet. Pressing the key again at the end of the list lands here and loads it.
    if (AutoRefresh && !FileListLoaded) RefreshFilePane(true);
}

// The pane scrolls by one line: deleting a row at the cursor row of window 1.
void ScrollDirPaneDown() {
    SelectWindow(1);
    // Removing row ListHeight before inserting at row 1 shifts only the rows between them, and
    // leaves row 1 blank for the entry DirUp draws next.
    pc::GotoXY(1, ListHeight);
    pc::DelLine();
    pc::GotoXY(1, 1);
    pc::InsLine();
}

void ScrollDirPaneUp() {
    SelectWindow(1);
    pc::GotoXY(1, 1);
    pc::DelLine();
}

// DrawDirPane computes DirRow again from DirIndex, so it must run before HighlightDirEntry, which
// draws the bar on that row.
void DirJumpTo(int index, int row) {
    DirIndex = static_cast<std::uint16_t>(index);
    DirRow = static_cast<std::uint8_t>(row);
    DrawDirPane();
    HighlightDirEntry();
    ShowPath(DirIndex);
    if (AutoRefresh) RefreshFilePane(true);
}

void DispatchOrdinary() {
    switch (LastKey) {
        case KeyEnter: EnterFilePane(); break;
        case KeyEsc:
            // A pending copy or move asks first (the copy command's own question).
            if (!CopyPending && !MovePending)
                CommandLoopDone = true;
            else
                ClearCopyMove();
            break;
        case ' ': InvertAllTags(); break;
        case '+': EnterSubdir(true); break;
        case '-': GoToParent(); break;
        default:
            // A skipped scan is made up before the search, because SpeedSearch refreshes the files
            // only when the bar moves to another entry.
            if (!FileListLoaded) RefreshFilePane(true);
            SpeedSearch();
            break;
    }
}

void DispatchExtended() {
    switch (static_cast<unsigned char>(LastKey)) {
        case ScanUp: DirUp(); break;
        case ScanDown: DirDown(); break;
        case ScanPgUp: DirPageUp(); break;
        case ScanPgDn: DirPageDown(); break;
        case ScanHome: DirHome(); break;
        case ScanEnd: DirEnd(); break;
        case ScanRight: EnterFilePane(); break;
        case ScanAltS: SortMenu(); break;
        case ScanAltN: NameNewDrawing(); break;  // sets CommandLoopDone when a name was chosen
        case ScanIns: MakeDirCommand(); break;
        case ScanDel: RemoveDirCommand(); break;
        case ScanAltR: RenameDirCommand(); break;
        case ScanAltD: ChangeDriveCommand(); break;
        case ScanAltM: NewMaskCommand(); break;
        case ScanAltF: FileSearchCommand(); break;
        case ScanAltC: CopyMoveCommand(); break;
        case ScanAltO: ShellToDos(); break;
        case ScanF1: HelpWindow(); break;
        default:
            break;
    }
}

}  // namespace

void CommandLoop() {
    CommandLoopDone = false;
    if (FirstPass) {
        CopyPending = false;
        MovePending = false;
        // The remembered index may not fit the directory list as it is now, for instance entry 12
        // of a list that has 9.
        if (DirIndex > DirCount || DirIndex < 1) {
            DirIndex = 1;
            DirRow = 1;
        }
        ShowPath(DirIndex);
        if (!AtRoot() && DirCount == 1) {
            // GoToParent rescans the files only if the index it finds on entry is not 1. Nothing
            // has been scanned yet on the first pass, so 2 is set to force the scan.
            DirIndex = 2;
            GoToParent();
        } else {
            RefreshFilePane(true);
            DrawDirPane();
        }
        if (!RunningUnderAcad()) {
            HighlightDirEntry();
            SaveScreen();
            WriteAt(51, ScreenRows, NoNumber, ProductNotice);
            pc::WaitForKey();
            RestoreScreen();
        }
    }
    // Needed on later passes too, since leaving the loop redraws the entry in the heading colours
    // through MarkDirEntry.
    HighlightDirEntry();
    ShowPath(DirIndex);
    SpeedText.clear();

    while (!CommandLoopDone) {
        // With PendingKey set, LastKey already holds a scan code left by another command, so
        // nothing is read and the key goes straight to DispatchExtended.
        if (!PendingKey) LastKey = pc::UpCase(pc::ReadKey());
        if (LastKey == 0 || LastKey == KeyEnter || LastKey == KeyEsc || LastKey == '+' ||
            LastKey == '-')
            EraseSpeedText();
        if (LastKey != 0 && !PendingKey) {
            DispatchOrdinary();
        } else {
            // The zero just read only announces an extended key; this second read fetches its scan
            // code.
            if (!PendingKey) LastKey = pc::ReadKey();
            PendingKey = false;
            DispatchExtended();
        }
        if (pc::DosError == 3) RecoverPath();
    }
    MarkDirEntry();
}

void DirUp() {
    if (DirIndex > 1) {
        // Redraws the old entry in the normal colours before DirRow and DirIndex change, otherwise
        // the bar would stay behind on it.
        DrawDirEntry(DirRow, DirIndex);
        if (DirRow == 1)
            ScrollDirPaneDown();
        else
            --DirRow;
        --DirIndex;
        HighlightDirEntry();
        ShowPath(DirIndex);
        if (AutoRefresh) RefreshFilePane(true);
    } else {
        RescanIfSkipped();
    }
}

void DirDown() {
    // The last row in use: with 5 directories it is 5 even if the pane is taller, and with a long
    // list it is ListHeight. The pane scrolls only when the bar is already there.
    int bottom = std::min<int>(DirCount, ListHeight);
    if (DirIndex < DirCount) {
        DrawDirEntry(DirRow, DirIndex);
        ++DirIndex;
        if (DirRow == bottom)
            ScrollDirPaneUp();
        else
            ++DirRow;
        HighlightDirEntry();
        ShowPath(DirIndex);
        if (AutoRefresh) RefreshFilePane(true);
    } else {
        RescanIfSkipped();
    }
}

void DirPageUp() {
    if (DirIndex > 1) {
        // Each step would otherwise scan its directory. With AutoRefresh off, DirUp only moves the
        // bar, and the one refresh after the loop lists the files of the final entry.
        AutoRefresh = false;
        for (int step = 0; step < ListHeight && DirIndex > 1; ++step) DirUp();
        AutoRefresh = true;
        RefreshFilePane(true);
    } else {
        RescanIfSkipped();
    }
}

void DirPageDown() {
    if (DirIndex < DirCount) {
        AutoRefresh = false;
        for (int step = 0; step < ListHeight && DirIndex < DirCount; ++step) DirDown();
        AutoRefresh = true;
        RefreshFilePane(true);
    } else {
        RescanIfSkipped();
    }
}

void DirHome() {
    if (DirIndex > 1)
        DirJumpTo(1, 1);
    else
        RescanIfSkipped();
}

void DirEnd() {
    if (DirIndex < DirCount)
        DirJumpTo(DirCount, std::min<int>(DirCount, ListHeight));
    else
        RescanIfSkipped();
}

void EnterSubdir(bool fromKey) {
    // A call that does not come from the key enters only a directory that has subdirectories; the
    // + key enters regardless.
    if (!fromKey && !HasSubdirectory(CurrentPath + DirList[DirIndex] + "\\*.*")) return;
    if (DirIndex == 1) return;
    // The highlighted entry becomes the current directory. SearchSpec already names it, since
    // ShowPath built the same text from CurrentPath and the entry name, so the file list stays
    // valid and RefreshFilePane(false) merely redraws it.
    CurrentPath = CurrentPath + DirList[DirIndex] + "\\";
    DirRow = 1;
    DirIndex = 1;
    SelectWindow(4);
    pc::ClrScr();
    ReadDirList();
    CheckDirLimit();
    SelectWindow(1);
    // Sorting starts at 2 because entry 1 is the current directory itself and must stay first.
    SortDirs(2, DirCount);
    DrawDirPane();
    HighlightDirEntry();
    if (AutoRefresh) {
        RefreshFilePane(false);
        SelectWindow(1);
    }
}

void GoToParent() {
    if (AtRoot()) return;
    // The name of the directory being left is copied before ReadDirList overwrites DirList, so
    // that the bar can be put on it in the parent's list.
    BoundedString<12> former = DirList[1];
    int oldIndex = DirIndex;
    StripLastDir();
    SelectWindow(4);
    pc::ClrScr();
    ReadDirList();
    CheckDirLimit();
    SortDirs(2, DirCount);
    DirIndex = 1;
    for (int i = 2; i <= DirCount; ++i) {
        if (DirList[i] == former) {
            DirIndex = static_cast<std::uint16_t>(i);
            break;
        }
    }
    DirRow = static_cast<std::uint8_t>(std::min<int>(DirIndex, ListHeight));
    ShowPath(DirIndex);
    SelectWindow(1);
    DrawDirPane();
    HighlightDirEntry();
    // If entry 1 was highlighted, the file list already belongs to the directory now selected in
    // the parent, and no rescan is needed.
    if (AutoRefresh) RefreshFilePane(oldIndex != 1);
}

void SpeedSearch() {
    char key = LastKey;
    if (!IsNameChar(key) && key != KeyBackspace && key != '\\') return;
    if (key == KeyBackspace) {
        if (!SpeedText.empty()) SpeedText.resize(SpeedText.size() - 1);
        ShowSpeedText(SpeedText);
        return;
    }
    SpeedText += key;
    int misses = 0;
    int found = 0;
    // At most two rounds. If "AB" is on show and C is typed, "ABC" is tried first; without a match
    // the text restarts as "C" and is tried alone. A second miss clears it.
    do {
        ShowSpeedText(SpeedText);
        for (int i = 1; i <= DirCount; ++i) {
            if (DirList[i].view().substr(0, SpeedText.size()) == SpeedText.view() &&
                DirList[i].size() >= SpeedText.size()) {
                found = i;
                break;
            }
        }
        if (found == 0) {
            SpeedText = key;
            ++misses;
        }
    } while (found == 0 && misses <= 1);
    if (misses > 1 || SpeedText == "\\") EraseSpeedText();
    if (found != 0 && found != DirIndex) {
        DirIndex = static_cast<std::uint16_t>(found);
        ShowPath(DirIndex);
        SelectWindow(1);
        DrawDirPane();
        HighlightDirEntry();
        if (AutoRefresh) RefreshFilePane(true);
    }
}

void InvertAllTags() {
    if (FileCount == 0) return;
    for (int i = 1; i <= FileCount; ++i) FileList[i].Tagged = !FileList[i].Tagged;
    SelectWindow(2);
    for (int i = 1; i <= std::min<int>(FileCount, ListHeight); ++i) DrawFileLine(i, i);
    SelectWindow(1);
    // Inverting turns the tagged count into its complement: 3 tagged of 10 become 7. The byte
    // total follows the same rule.
    TaggedCount = static_cast<std::uint16_t>(std::abs(static_cast<int>(FileCount) - TaggedCount));
    TaggedBytes = TotalBytes >= TaggedBytes ? TotalBytes - TaggedBytes : TaggedBytes - TotalBytes;
    ShowTaggedTotals();
}

void RecoverPath() {
    SelectWindow(4);
    pc::ClrScr();
    ShowBytesFree(CurrentDrive.empty() ? 0 : pc::UpCase(CurrentDrive[0]) - 'A' + 1);
    ShowMask();
    // May shorten CurrentPath and reset DirIndex and DirRow, so it has to precede ReadDirList,
    // which lists whatever CurrentPath then names.
    ValidateCurrentPath(false);
    ReadDirList();
    CheckDirLimit();
    if (DirIndex > DirCount) {
        DirIndex = 1;
        DirRow = 1;
    }
    SortDirs(2, DirCount);
    ShowPath(DirIndex);
    SelectWindow(1);
    DrawDirPane();
    ShowSelection(SelectedPath, SelectedFile);
    HighlightDirEntry();
    RefreshFilePane(true);
}
