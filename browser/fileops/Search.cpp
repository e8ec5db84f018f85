// The mask entry dialog and the file search over the tree of the current drive.
#include "Search.h"

#include <set>
#include <string>

#include "CommandLoop.h"
#include "FilePane.h"
#include "MainScreen.h"
#include "Model.h"
#include "Sorting.h"
#include "dos/Dos.h"
#include "keyboard/Keyboard.h"
#include "video/Crt.h"

namespace {

constexpr char KeyEsc = 27;

bool RootListed() { return DirList[1] == "\\"; }

}  // namespace

void EnterMask(std::string_view title, BoundedString<12>& target) {
    OpenBox(21, 10, 50, 13, title, true);
    BoundedString<12> mask = FileMask;
    EditLine(21, 10, 50, 13, mask, 12, true);
    RestoreScreen();
    SelectWindow(1);
    if (LastKey == KeyEsc) return;
    // AB*X.D* becomes AB*.D*: DOS ignores what follows a "*" in either part.
    CompactMask(mask);
    target = mask;
    ShowMask();
    ShowPath(DirIndex);
    if (AutoRefresh) RefreshFilePane(true);
}

void NewMaskCommand() { EnterMask("Enter New Mask", FileMask); }

void AskContinueSearch(bool& stop) {
    if (!pc::KeyPressed() && FileCount == 0) return;
    AskYesNo(21, 10, 50, 13, "Find File: " + FileMask, "Continue Searching?",
             std::set<char>{KeyEsc, 'N'});
    SelectWindow(1);
    if (LastKey != 'Y') stop = true;
}

void FileSearchCommand() {
    AutoRefresh = false;
    EnterMask("Enter File Search Mask", FileMask);
    AutoRefresh = true;
    if (LastKey == KeyEsc) return;

    CurrentPath = CurrentDrive + "\\";
    ShowPath(1);
    ReadDirList();
    CheckDirLimit();
    SortDirs(2, DirCount);
    SelectWindow(1);
    pc::ClrScr();
    // A backslash typed into the speed search finds entry 1, the root, highlights it, draws
    // the pane and shows the root's files.
    DirIndex = 2;
    LastKey = '\\';
    SpeedSearch();

    // Each host directory is gone into once: a link back into the tree (to "." or to an
    // ancestor) would otherwise make the walk endless.
    std::set<pc::DirectoryId> entered;
    auto firstEntry = [&entered](const std::string& dir) {
        pc::DirectoryId id;
        return !pc::IdentifyDirectory(dir, id) || entered.insert(id).second;
    };
    firstEntry(CurrentPath.str());
    bool stop = false, climbing = false;
    do {
        EnterFilePane();
        // A command key that left the pane is not carried out in the middle of the walk.
        PendingKey = false;
        AskContinueSearch(stop);
        // Only a directory with subdirectories is gone into, so only such a one needs its identity.
        if (DirIndex != 1 && !climbing && !stop && HasSubdirectory(CurrentPath + DirList[DirIndex] + "\\*.*") &&
            firstEntry(std::string(CurrentPath + DirList[DirIndex])))
            EnterSubdir(true);
        if (stop) break;
        if (DirIndex != DirCount) {
            climbing = false;
            DirDown();
        } else {
            climbing = true;
            AutoRefresh = false;
            GoToParent();
            AutoRefresh = true;
            if (DirIndex != DirCount) climbing = false;
            DirDown();
            // The cursor stays on the directory just left (the last of its parent's list):
            // its own files are listed, not those of its last subdirectory.
            if (climbing) RefreshFilePane(true);
        }
    } while (!stop && !(RootListed() && climbing));
}
