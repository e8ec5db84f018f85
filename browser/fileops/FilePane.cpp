// The file pane: the bar in the list of files of the highlighted directory.
#include "FilePane.h"

#include <algorithm>
#include <string>

#include "ChildPrograms.h"
#include "DeleteRename.h"
#include "Help.h"
#include "MainScreen.h"
#include "Model.h"
#include "Sorting.h"
#include "video/Crt.h"

std::uint16_t FileIndex = 1;
std::uint8_t FileRow = 1;
BoundedString<13> SearchPrefix;
bool FilePaneDone = false;

namespace {

constexpr char KeyBackspace = 8;
constexpr char KeyEnter = 13;
constexpr char KeyEsc = 27;

// Scan codes of the extended keys the pane knows.
enum Scan : char {
    ScanAltR = 19, ScanAltO = 24, ScanAltS = 31, ScanAltD = 32, ScanAltF = 33, ScanAltC = 46,
    ScanAltV = 47, ScanAltN = 49, ScanAltM = 50, ScanF1 = 59, ScanHome = 71, ScanUp = 72,
    ScanPgUp = 73, ScanLeft = 75, ScanEnd = 79, ScanDown = 80, ScanPgDn = 81, ScanIns = 82,
    ScanDel = 83,
};

int VisibleLines() { return std::min<int>(ListHeight, FileCount); }

void DrawFileLineNormal() {
    UseNormalColours();
    DrawFileLine(FileRow, FileIndex);
}

// The characters a DOS file name may hold, as the prefix search takes them (letters arrive
// upper-cased).
bool IsFileNameChar(char c) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    return std::string_view("!\"#$%&'()-.@[]^_`{}~").find(c) != std::string_view::npos;
}

void FileCursorUp() {
    if (FileIndex < 2) return;
    DrawFileLineNormal();
    if (FileRow == 1) {
        // The pane scrolls down by one line.
        pc::GotoXY(1, ListHeight);
        pc::DelLine();
        pc::GotoXY(1, 1);
        pc::InsLine();
    } else {
        --FileRow;
    }
    --FileIndex;
    DrawFileCursor();
}

void FilePageUp() {
    if (FileIndex == 1) return;
    DrawFileLineNormal();
    FileIndex = (ListHeight >= FileIndex) ? 1 : FileIndex - ListHeight;
    FileRow = 1;
    RedrawFilePane();
    DrawFileCursor();
}

void FilePageDown() {
    if (FileIndex >= FileCount) return;
    DrawFileLineNormal();
    FileIndex = static_cast<std::uint16_t>(std::min<int>(FileIndex + ListHeight, FileCount));
    FileRow = static_cast<std::uint8_t>(VisibleLines());
    RedrawFilePane();
    DrawFileCursor();
}

void FileHome() {
    if (FileIndex == 1) return;
    DrawFileLineNormal();
    FileIndex = 1;
    FileRow = 1;
    RedrawFilePane();
    DrawFileCursor();
}

void FileEnd() {
    if (FileIndex >= FileCount) return;
    DrawFileLineNormal();
    FileIndex = FileCount;
    FileRow = static_cast<std::uint8_t>(VisibleLines());
    RedrawFilePane();
    DrawFileCursor();
}

// Draws records first.. on lines 1 .. min(FileCount, ListHeight) in the normal colours.
void DrawFileLinesFromTop() {
    UseNormalColours();
    for (int r = 1; r <= VisibleLines(); ++r) DrawFileLine(r, r);
}

}  // namespace

void DrawFileCursor() {
    UseReverseColours();
    DrawFileLine(FileRow, FileIndex);
    UseNormalColours();
    if (FileIndex >= 1 && FileIndex <= FileCount) {
        const FileEntry& e = FileList[FileIndex];
        std::string path = SearchDir();
        if (path.back() != '\\') path += '\\';
        path += e.Name.view();
        if (!e.Ext.empty()) path += "." + e.Ext.str();
        ShowLongName(path);
    }
}

void RedrawFilePane() {
    UseNormalColours();
    for (int r = 1; r <= VisibleLines(); ++r) {
        int index = FileIndex + r - FileRow;
        if (index >= 1 && index <= FileCount) DrawFileLine(r, index);
    }
}

void CentreFileCursor() {
    int h = ListHeight / 2;
    if (FileIndex >= FileCount - h) h = ListHeight + FileIndex - FileCount;
    FileRow = static_cast<std::uint8_t>(std::max(1, std::min<int>(FileIndex, h)));
    RedrawFilePane();
    DrawFileCursor();
}

void FileCursorDown() {
    int v = VisibleLines();
    if (FileIndex >= FileCount) return;
    DrawFileLineNormal();
    if (FileRow == v) {
        // The pane scrolls up by one line.
        pc::GotoXY(1, 1);
        pc::DelLine();
    } else {
        ++FileRow;
    }
    ++FileIndex;
    DrawFileCursor();
}

void ToggleFileTag() {
    FileEntry& entry = FileList[FileIndex];
    if (entry.Tagged) {
        --TaggedCount;
        TaggedBytes -= entry.Size;
    } else {
        ++TaggedCount;
        TaggedBytes += entry.Size;
    }
    entry.Tagged = !entry.Tagged;
    ShowTaggedTotals();
    SelectWindow(2);
    DrawFileCursor();
    FileCursorDown();
}

void ShowSearchPrefix() { ShowSpeedText(SearchPrefix); }

void ClearSearchPrefix() { ShowSpeedText(""); }

std::uint16_t FindFileByPrefix(std::string_view prefix) {
    for (int i = 1; i <= FileCount; ++i) {
        std::string name = FileList[i].Name + "." + FileList[i].Ext;
        if (std::string_view(name).starts_with(prefix)) return static_cast<std::uint16_t>(i);
    }
    return 0;
}

void FilePrefixSearch(char key) {
    if (key != KeyBackspace && key != '\\' && !IsFileNameChar(key)) return;
    if (key == KeyBackspace) {
        if (!SearchPrefix.empty()) SearchPrefix.resize(SearchPrefix.size() - 1);
        ShowSearchPrefix();
        SelectWindow(2);
        return;
    }
    SearchPrefix += key;
    std::uint16_t found = 0;
    for (int attempt = 1; attempt <= 2 && found == 0; ++attempt) {
        ShowSearchPrefix();
        found = FindFileByPrefix(SearchPrefix);
        if (found == 0) SearchPrefix = key;
    }
    SelectWindow(2);
    if (found == 0) {
        SearchPrefix.clear();
        ClearSearchPrefix();
        SelectWindow(2);
        return;
    }
    if (found != FileIndex) {
        DrawFileLineNormal();
        FileIndex = found;
        CentreFileCursor();
    }
}

void FilePaneLoop(std::uint8_t startRow) {
    FileIndex = 1;
    FileRow = startRow;
    SearchPrefix.clear();
    FilePaneDone = false;
    while (!FilePaneDone) {
        SelectWindow(2);
        LastKey = pc::UpCase(pc::ReadKey());
        if (LastKey == 0 || LastKey == KeyEnter || LastKey == KeyEsc) {
            SearchPrefix.clear();
            ClearSearchPrefix();
            SelectWindow(2);
        }
        if (LastKey != 0) {
            switch (LastKey) {
                case KeyEnter:
                case KeyEsc: FilePaneDone = true; break;
                case ' ': ToggleFileTag(); break;
                default: FilePrefixSearch(LastKey); break;
            }
            continue;
        }
        LastKey = pc::ReadKey();
        switch (LastKey) {
            case ScanUp: FileCursorUp(); break;
            case ScanDown: FileCursorDown(); break;
            case ScanPgUp: FilePageUp(); break;
            case ScanPgDn: FilePageDown(); break;
            case ScanHome: FileHome(); break;
            case ScanEnd: FileEnd(); break;
            case ScanLeft: FilePaneDone = true; break;
            case ScanDel: DeleteCommand(); break;
            case ScanAltR: RenameFileCommand(); break;
            case ScanAltV: ViewFile(); break;
            case ScanF1: HelpWindow(); break;
            case ScanIns:
            case ScanAltS:
            case ScanAltD:
            case ScanAltF:
            case ScanAltO:
            case ScanAltC:
            case ScanAltN:
            case ScanAltM:
                // CommandLoop executes the key as if it had been typed there.
                FilePaneDone = true;
                PendingKey = true;
                break;
            default: break;
        }
    }

    SelectWindow(2);
    if (FileCount > 0) DrawFileLineNormal();
    if (FileCount > 0 && FileList[FileIndex].Ext == "DWG") {
        SelectedFile = FileList[FileIndex].Name;
    } else {
        SelectedFile = "None";
        SelectedPath = "None";
    }
    if (!CopyPending && !MovePending) WriteAt(45, ScreenRows, NoNumber, "Exit  ");
}

void EnterFilePane() {
    const BoundedString<79> keptPath = SelectedPath;
    const BoundedString<12> keptFile = SelectedFile;

    SelectedPath = StripTail(SearchSpec, FileMask);
    SelectedFile = "None";
    ShowSelection(SelectedPath, SelectedFile);

    SelectWindow(2);
    if (!AutoRefresh) {
        // The list on screen may be stale.
        UseNormalColours();
        pc::ClrScr();
        ScanFiles();
        CheckFileLimit();
        ShowTotals();
        ShowTaggedTotals();
        if (FileCount > 0) SortFiles(SortField);
        SelectWindow(2);
    }

    if (FileCount == 0) {
        UseNormalColours();
        pc::ClrEol();
        pc::Write(" No " + FileMask + " Files");
        SelectedFile = "None";
    } else {
        WriteAt(45, ScreenRows, NoNumber, "Cancel");
        // The directory cursor shows as inactive while the bar is here.
        SelectWindow(1);
        MarkDirEntry();
        SelectWindow(2);
        if (!AutoRefresh) DrawFileLinesFromTop();
        FileIndex = 1;
        FileRow = 1;
        DrawFileCursor();

        FilePaneLoop(1);

        if (LastKey == KeyEsc || PendingKey) {
            SelectedPath = keptPath;
            SelectedFile = keptFile;
        }
        SelectWindow(2);
        if (AutoRefresh) {
            DrawFileLinesFromTop();
        } else {
            UseNormalColours();
            pc::ClrScr();
        }
    }

    SelectWindow(1);
    ShowSelection(SelectedPath, SelectedFile);
    HighlightDirEntry();
}
