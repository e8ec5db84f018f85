// The one quicksort, applied to the directory list and to the file list.
#include "Sorting.h"

#include <string>
#include <utility>

#include "MainScreen.h"
#include "video/Crt.h"

namespace {

// The space sorts below every letter and digit, so a shorter name comes before its extensions: "AB
// TXT" precedes "ABC DWG". Equal names fall back on Ext.
std::string NameKey(const FileEntry& e) { return e.Name + " " + e.Ext; }
std::string ExtKey(const FileEntry& e) { return e.Ext + " " + e.Name; }

// Text keys compare character by character on the unsigned codes, a prefix first: exactly
// what std::string's comparison does.
template <typename KeyOf>
void SortFilesBy(KeyOf keyOf) {
    // Holds a copy of the middle record's key, so the swaps cannot change what both scans compare
    // against.
    decltype(keyOf(FileList[1])) pivot{};
    QuickSortRange(
        1, FileCount, [&](int m) { pivot = keyOf(FileList[m]); },
        [&](int i) { return keyOf(FileList[i]) < pivot; },
        [&](int j) { return pivot < keyOf(FileList[j]); },
        [](int a, int b) { std::swap(FileList[a], FileList[b]); });
}

struct SortMark {
    int start, width;
};
// Indexed directly by field number, hence the empty entry 0. Field 2 starts at column 28 and is 3
// wide.
constexpr SortMark SortMarks[5] = {{0, 0}, {19, 8}, {28, 3}, {32, 8}, {41, 16}};

bool ValidField(int field) { return field >= 1 && field <= 4; }

void PaintMark(int field, std::uint16_t attr) {
    if (ValidField(field)) PaintAttr(SortMarks[field].start, 5, SortMarks[field].width, attr);
}

// Record i goes on row i, so the pane shows the list from its first record: with 30 files and a
// height of 19, records 1 to 19. Without AutoRefresh the pane is only cleared.
void RedrawFileLines() {
    SelectWindow(2);
    if (AutoRefresh) {
        int n = FileCount < ListHeight ? FileCount : ListHeight;
        for (int i = 1; i <= n; ++i) DrawFileLine(i, i);
    } else {
        pc::ClrScr();
    }
}

}  // namespace

// The sort is not stable: files of equal Size or Time may change places.
void SortFiles(int field) {
    switch (field) {
        case 1: SortFilesBy(NameKey); break;
        case 2: SortFilesBy(ExtKey); break;
        case 3: SortFilesBy([](const FileEntry& e) { return e.Size; }); break;
        case 4: SortFilesBy([](const FileEntry& e) { return e.Time; }); break;
        default: break;
    }
}

// Start-up passes 2 as first, which keeps entry 1, the directory's own name, on top. An empty or
// one-entry range does nothing.
void SortDirs(int first, int last) {
    BoundedString<12> pivot;
    QuickSortRange(
        first, last, [&](int m) { pivot = DirList[m]; },
        [&](int i) { return DirList[i].view() < pivot.view(); },
        [&](int j) { return pivot.view() < DirList[j].view(); },
        [](int a, int b) { std::swap(DirList[a], DirList[b]); });
}

void SortMenu() {
    MarkDirEntry();
    OpenBox(21, 10, 50, 13, "    Use Arrow Keys to", true);
    WriteAt(23, 11, NoNumber, " \x1a ");
    WriteAt(46, 11, NoNumber, " \x1b ");
    if (FileCount == 0) WriteAt(18, 5, NoNumber, "   Name   Ext   Size      Date & Time  ");
    pc::GotoXY(2, 2);
    UseReverseColours();
    pc::Write(" Highlight New Sort Field ");
    UseNormalColours();

    int current = SortField;
    int previous = current;
    SelectWindow(2);
    PaintMark(current, BarAttrWord);
    bool cancelled = false;
    for (;;) {
        char key = pc::ReadKey();
        if (key == 0) {
            char scan = pc::ReadKey();
            // Both directions wrap, 4 to 1 and 1 to 4. A value outside 1..4 becomes 1 on Right, 4
            // on Left.
            if (scan == 77) current = (current >= 1 && current < 4) ? current + 1 : 1;
            else if (scan == 75) current = (current > 1 && current <= 4) ? current - 1 : 4;
        } else if (key == 13) {
            // SortField changes only here, so Esc keeps the old order.
            SortField = static_cast<std::int16_t>(current);
            break;
        } else if (key == 27) {
            cancelled = true;
            break;
        }
        if (current != previous) {
            PaintMark(previous, NormalAttrWord);
            PaintMark(current, BarAttrWord);
            previous = current;
        }
    }
    LastKey = cancelled ? 27 : 13;
    // Must precede the redraw, or the restored screen would cover the newly sorted lines.
    RestoreScreen();
    if (!cancelled && FileCount > 0) {
        SortFiles(SortField);
        RedrawFileLines();
    }
    SelectWindow(1);
    HighlightDirEntry();
}
