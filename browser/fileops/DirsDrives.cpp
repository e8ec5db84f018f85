// Make, rename and remove directories; change the drive.
#include "DirsDrives.h"

#include <string>

#include "CommandLoop.h"
#include "MainScreen.h"
#include "Model.h"
#include "Sorting.h"
#include "dos/Dos.h"
#include "runtime/IoResult.h"
#include "video/Crt.h"

namespace {

constexpr char KeyEnter = 13, KeyEsc = 27;

// Runs a directory service of the run time with I/O checking off and shows its failure in
// the error window; true when it succeeded.
template <typename Service>
bool DirService(Service service) {
    int code;
    {
        pc::IoChecksOff checksOff;
        service();
        code = pc::IOResult();
    }
    return !ReportError(static_cast<std::uint16_t>(code), true);
}

}  // namespace

int CurrentDriveNumber() {
    return CurrentDrive.empty() ? 0 : pc::UpCase(CurrentDrive[0]) - 'A' + 1;
}

void MakeDirCommand() {
    OpenBox(21, 10, 50, 13, "New Directory Name", true);
    BoundedString<12> name;
    EditLine(21, 10, 50, 13, name, 12, false);
    SelectWindow(1);
    if (LastKey == KeyEsc) {
        RestoreScreen();
    } else {
        WriteAt(23, 12, NoNumber, "Make " + name + " ? (Y/N) ");
        char key = pc::ReadKey();
        RestoreScreen();
        if (key == 0) key = pc::ReadKey();
        key = pc::UpCase(key);
        if (key == 'Y' && DirService([&] { pc::MkDir(CurrentPath + name); })) {
            ShowBytesFree(CurrentDriveNumber());
            if (DirCount < MaxDirs) {
                ++DirCount;
            } else {
                ReportError(ErrMaxDirs, true);
            }
            DirList[DirCount] = name;
            SortDirs(2, DirCount);
            // A name sorted in before the highlighted entry moves it down by one place.
            if (name.view() <= DirList[DirIndex].view() && DirIndex != 1) {
                if (DirIndex < MaxDirs) ++DirIndex;
                if (DirRow < ListHeight) ++DirRow;
            }
            DrawDirPane();
            SelectWindow(1);
        }
    }
    SelectWindow(1);
    HighlightDirEntry();
}

void RenameDirCommand() {
    if (DirIndex == 1) {
        ReportError(ErrRenameBaseDir, true);
        SelectWindow(1);
        return;
    }
    const BoundedString<12> oldName = DirList[DirIndex];
    OpenBox(21, 10, 50, 13, "Rename " + oldName + " To ...", true);
    BoundedString<12> newName = oldName;
    EditLine(21, 10, 50, 13, newName, 12, false);
    SelectWindow(1);
    if (LastKey != KeyEsc &&
        DirService([&] { pc::Rename(CurrentPath + oldName, CurrentPath + newName); }))
        DirList[DirIndex] = newName;
    SelectWindow(1);
    RestoreScreen();
    ShowPath(DirIndex);
    HighlightDirEntry();
    LastKey = 0;
}

void RemoveDirCommand() {
    if (DirIndex == 1) {
        ReportError(ErrRemoveBaseDir, true);
        SelectWindow(1);
        return;
    }
    ShowPath(DirIndex);
    if (DirService([&] { pc::RmDir(CurrentPath + DirList[DirIndex]); })) {
        ShowBytesFree(CurrentDriveNumber());
        for (int i = DirIndex; i < DirCount; ++i) DirList[i] = DirList[i + 1];
        DirList[DirCount].clear();
        --DirCount;

        // The pane: the lines below the removed entry move up; with entries hidden above
        // the pane the entry before it comes onto the cursor line, otherwise the bottom line
        // shows the entry that was below the pane.
        SelectWindow(1);
        UseNormalColours();
        pc::GotoXY(1, DirRow);
        pc::DelLine();
        if (DirRow < DirIndex) {
            pc::GotoXY(1, 1);
            pc::InsLine();
            DrawDirEntry(1, DirIndex - DirRow);
            --DirIndex;
        } else if (ListHeight - 1 < DirCount) {
            DrawDirEntry(ListHeight, DirIndex + ListHeight - DirRow);
        }
        if (DirIndex == DirCount + 1) {
            --DirIndex;
            --DirRow;
        }
        HighlightDirEntry();
        ShowPath(DirIndex);
        if (AutoRefresh) RefreshFilePane(true);
    }
    SelectWindow(1);
}

void ChangeDriveCommand() {
    OpenBox(21, 10, 50, 13, "Enter New Drive", true);
    pc::GotoXY(2, 2);
    pc::Write(CurrentDrive.view());
    ShowCursor();
    char letter = 0;
    for (;;) {
        pc::GotoXY(2, 2);
        char key = pc::ReadKey();
        if (key == 0) {
            pc::ReadKey();  // extended keys are ignored
            continue;
        }
        key = pc::UpCase(key);
        if (key >= 'A' && key <= 'Z') {
            pc::Write(key);
            letter = key;
            break;
        }
        if (key == KeyEnter) {
            letter = CurrentDrive.empty() ? pc::CurrentDriveLetter() : pc::UpCase(CurrentDrive[0]);
            break;
        }
        if (key == KeyEsc) {
            letter = KeyEsc;
            break;
        }
    }
    HideCursor();

    if (TryDrive(letter)) {
        // The place left is kept for a drive letter only: a damaged state file can leave
        // something else in CurrentDrive, which has no entry to keep it in.
        const char oldLetter = CurrentDrive.empty() ? letter : pc::UpCase(CurrentDrive[0]);
        if (oldLetter >= 'A' && oldLetter <= 'Z') {
            DriveState& old = DriveStates[oldLetter - 'A'];
            old.Path = CurrentPath;
            old.DirIndex = DirIndex;
            old.DirRow = DirRow;
        }

        SelectWindow(1);
        CurrentDrive = std::string(1, letter) + ":";
        const DriveState& now = DriveStates[letter - 'A'];
        CurrentPath = now.Path;
        DirIndex = now.DirIndex;
        DirRow = now.DirRow;
        RecoverPath();
    }
    SelectWindow(1);
}
