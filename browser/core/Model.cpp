// The directory list, the file list and the repair of the remembered path.
#include "Model.h"

#include "Config.h"
#include "MainScreen.h"
#include "dos/Dos.h"
#include "keyboard/Keyboard.h"
#include "video/Crt.h"

namespace {

// Fills the directory and file lists from DOS searches and repairs CurrentPath when it no longer
// exists. ReadDirList works from CurrentPath, while ScanFiles works from SearchSpec, which
// ShowPath must have set beforehand. Both lists count from 1, and entry 1 of DirList is the
// current directory itself. ScanFiles gives way to a waiting movement key and leaves
// FileListLoaded false, so the commands can make up the scan later.
constexpr std::uint8_t ScanUp = 72, ScanPgUp = 73, ScanDown = 80, ScanPgDn = 81;

int DriveNumber(const BoundedString<2>& drive) {
    return drive.empty() ? 0 : pc::UpCase(drive[0]) - 'A' + 1;
}

}  // namespace

// Counts the scans really carried out; one skipped for a waiting key is not included.
std::uint32_t FileScans = 0;

void ReadDirList() {
    int count = 1;
    BoundedString<12> own = LastPathPart(CurrentPath);
    pc::SearchRec s;
    pc::FindFirst(CurrentPath + "*.*", pc::Directory | pc::SubdirectoriesOnly, s);
    // The test comes before the increment, so count never passes MaxDirs and the last store stays
    // within the list.
    while (pc::DosError == 0 && count < MaxDirs) {
        DirList[++count] = s.Name;
        pc::FindNext(s);
    }
    DirList[1] = own;
    DirCount = static_cast<std::uint16_t>(count);
}

void ScanFiles() {
    // The counts are cleared even when the scan is then skipped, so files of the previous
    // directory are not taken for those of the new one.
    FileCount = 0;
    TaggedCount = 0;
    TaggedBytes = 0;
    TotalBytes = 0;
    if (!KeyAheadPending()) {
        // Every entry that IsListable accepts, in DOS's order: asking for the normal
        // attributes only gives exactly those (DOS leaves out hidden, system and directory
        // entries unless they are asked for), without looking at the rest.
        pc::SearchRec s;
        pc::FindFirst(SearchSpec, 0, s);
        FileListLoaded = true;
        ++FileScans;
        // The search ends with the list full: the entries after those are not shown, and
        // looking at them would cost a full directory's worth of look-ups.
        while (pc::DosError == 0 && FileCount < MaxFiles) {
            if (IsListable(s.Attr)) {
                ++FileCount;
                FileEntry& e = FileList[FileCount];
                SplitFileName(s.Name, e.Name, e.Ext);
                e.Time = s.Time;
                e.Size = s.Size < 0 ? 0 : s.Size;
                e.Tagged = false;
                TotalBytes += e.Size;
            }
            pc::FindNext(s);
        }
    }
    SelectWindow(2);
}

bool KeyAheadPending() {
    char ch = 0;
    unsigned char scan = 0;
    if (!pc::KeyAheadPending(ch, scan)) return false;
    // Only the four movement keys put off a scan, as they are about to select another directory.
    // Other waiting keys let it go ahead.
    if (scan == ScanUp || scan == ScanPgUp || scan == ScanDown || scan == ScanPgDn) {
        pc::Delay(75);
        FileListLoaded = false;
        return true;
    }
    return false;
}

bool IsListable(std::uint8_t attr) {
    return (attr & (pc::Hidden | pc::SysFile | pc::VolumeID | pc::Directory)) == 0;
}

void SplitFileName(std::string_view fileName, BoundedString<8>& name, BoundedString<3>& ext) {
    // Splits at the first dot: "PLAN.DWG" gives "PLAN" and "DWG", and "README" gets an empty
    // extension.
    auto dot = fileName.find('.');
    if (dot == std::string_view::npos) {
        name = fileName;
        ext.clear();
    } else {
        name = fileName.substr(0, dot);
        ext = fileName.substr(dot + 1);
    }
}

BoundedString<12> LastPathPart(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
    // The root must be caught before the trailing backslash is removed, or its name would come out
    // empty. "C:\WORK\PLANS\" passes on and yields "PLANS".
    if (path == "\\") return BoundedString<12>("\\");
    if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
    auto slash = path.find_last_of("\\/");
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    return BoundedString<12>(path);
}

bool CurrentPathExists() {
    std::string name = CurrentPath.str();
    if (!name.empty() && name.back() == '\\') name.pop_back();
    // "C:\" has just lost its backslash, and "C:" alone would mean the drive's current directory
    // instead of its root.
    if (name.size() == 2 && name[1] == ':') name += '\\';
    return FileExists(name);
}

void StripLastDir() {
    if (CurrentPath.empty()) return;
    // Removes at least one character, the trailing backslash, and then goes back to the one
    // before: "C:\WORK\" becomes "C:\". From "C:\" it ends empty, which is what stops the loop in
    // ValidateCurrentPath.
    do {
        CurrentPath.resize(CurrentPath.size() - 1);
    } while (!CurrentPath.empty() && CurrentPath.back() != '\\');
}

void ValidateCurrentPath(bool save) {
    if (!CurrentPathExists()) {
        DirIndex = 1;
        DirRow = 1;
        bool exists = false;
        do {
            StripLastDir();
            ShowPath(1);
            exists = CurrentPathExists();
        } while (!exists && !CurrentPath.empty());
        // An empty path means that no level was found, so the root of the current drive is taken.
        if (CurrentPath.size() < 3) CurrentPath = CurrentDrive + "\\";
        if (save) SaveState();
    }
    // Here the drive itself is given up: its letter is replaced by that of the configured AutoCAD
    // directory, if there is one, and browsing restarts at the root.
    if (pc::DosError == 152) {
        BoundedString<79> acadDir = Config.AcadDir();
        if (!acadDir.empty() && CurrentDrive.size() == 2) CurrentDrive[0] = acadDir[0];
        CurrentPath = CurrentDrive + "\\";
        DirIndex = 1;
        DirRow = 1;
        if (save) SaveState();
        ShowPath(1);
        ShowMask();
    }
    ShowBytesFree(DriveNumber(CurrentDrive));
}

void CheckDirLimit() {
    // ReadDirList stops at MaxDirs, so a full list is the only sign that directories may have been
    // left out.
    if (DirCount >= MaxDirs) {
        std::uint8_t window = CurrentWindow;
        ReportError(ErrMaxDirs, true);
        // Callers have different windows selected, so the one in use before the report is selected
        // again.
        SelectWindow(window);
    }
}

void CheckFileLimit() {
    if (FileCount >= MaxFiles) {
        ReportError(ErrMaxFiles, true);
        SelectWindow(2);
    }
}
