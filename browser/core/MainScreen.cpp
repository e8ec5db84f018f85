// The main screen and the operations that keep it up to date.
#include "MainScreen.h"

#include <algorithm>
#include <string>

#include "Model.h"
#include "Sorting.h"
#include "Startup.h"
#include "dos/Dos.h"
#include "video/Crt.h"

namespace {

// CP437 frame and mark characters.
constexpr char DoubleH = '\xcd', TeeDown = '\xd1', Vertical = '\xb3', TeeUp = '\xcf';
constexpr char TeeRight2 = '\xc7', SingleH = '\xc4', CornerTR = '\xbf', CornerTL = '\xda';
constexpr char TeeLeft = '\xb4', LastBranch = '\xc0', Branch = '\xc3', TagMark = '\x04';

// n blanks (at most a screen row's worth), without making a string of them.
std::string_view Blanks(int n) {
    // The row is built once and lives as long as the program, so the returned view stays valid.
    // The clamp makes a negative n give no blanks, which the padding sums below rely on when a
    // text already fills its column.
    static const std::string row(pc::ScreenColumns, ' ');
    return std::string_view(row).substr(0, static_cast<std::size_t>(std::clamp(n, 0, pc::ScreenColumns)));
}

std::string RightAligned(const std::string& s, int width) {
    std::string r(Blanks(width - static_cast<int>(s.size())));
    return r += s;
}

std::string TwoDigits(int n) {
    n %= 100;
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

void WriteText(int x, int y, std::string_view text) { WriteAt(x, y, NoNumber, text); }

}  // namespace

// Divides by 1024, rounding up, until the text fits. For 12345678901 in 8 columns, "12056328K" is
// still 9 wide, so the result is "11774M". Rounding up keeps a small remainder from vanishing.
std::string SizeText(std::int64_t bytes, int width) {
    if (bytes < 0) bytes = 0;
    std::string s = std::to_string(bytes);
    static const char units[] = {'K', 'M', 'G', 'T', 'P'};
    for (char unit : units) {
        if (static_cast<int>(s.size()) <= width) break;
        bytes = (bytes + 1023) / 1024;
        s = std::to_string(bytes) + unit;
    }
    return s;
}

std::string SearchDir() {
    std::string dir = StripTail(SearchSpec, "\\" + FileMask);
    // At a root, "C:\*.*" loses "\*.*" and leaves "C:", which needs its backslash back to mean the
    // root directory.
    if (dir.size() == 2) dir += '\\';
    return dir;
}

// Draws the frame, labels and information column but not the entries of the two panes, which
// DrawDirPane and RefreshFilePane fill in. Window 1 is selected on return.
void DrawMainScreen() {
    UseNormalColours();
    SelectWindow(0);
    pc::ClrScr();

    DrawFrame(1, 2, 80, ScreenRows - 1);
    WriteText(57, 2, std::string(1, TeeDown));
    for (int row = 3; row <= ScreenRows - 2; ++row) WriteText(57, row, std::string(1, Vertical));
    WriteText(57, ScreenRows - 1, std::string(1, TeeUp));

    UseReverseColours();
    WriteText(1, 25, "[F1]");
    WriteText(12, 25, "[\x11\xd9]");
    WriteText(25, 25, "[Sp Bar]");
    WriteText(39, 25, "[Esc]");
    WriteText(59, 5, "Matching Files");
    WriteText(59, 14, "Selected for ACAD");
    UseNormalColours();

    if (RunningUnderAcad()) {
        if (pc::ParamCount() >= 1) {
            DrawingName = DrawingNameFrom(pc::ParamStr(1));
            UseReverseColours();
            WriteText(70, 25, Blanks(10));
            WriteText(71, 25, DrawingName);
            UseNormalColours();
            WriteText(53, 25, "Current Drawing:");
        } else {
            UseReverseColours();
            WriteText(65, 25, " AutoCAD Shell ");
            UseNormalColours();
        }
    }

    ShowMask();

    // The literal is split because a hex escape takes in as many hex digits as follow it, and the
    // C and a of the name would be read as part of "\xb5".
    WriteText(31, ScreenRows - 1, "\xb5" "Calvorine ver 1.0" "\xc6");
    WriteText(6, 25, "Help");
    WriteText(17, 25, "Select");
    WriteText(34, 25, "Tag");
    WriteText(45, 25, "Exit");

    std::string dir = SearchDir();

    ShowSelection(SelectedPath, SelectedFile);

    // The pieces add up to 1 + 14 + 1 + 1 + 39 + 1 = 57 columns, so the last tee falls on the
    // vertical line drawn at column 57.
    std::string separator;
    separator += TeeRight2;
    separator += std::string(14, SingleH);
    separator += CornerTR;
    separator += CornerTL;
    separator += std::string(39, SingleH);
    separator += TeeLeft;
    WriteText(1, 4, separator);

    UseHeadingColours();
    WriteText(1, 1, dir.substr(0, 79));
    WriteText(3, 3, "Directories");
    WriteText(34, 3, "Files");
    UseNormalColours();
    SelectWindow(1);
}

void ShowPath(int index) {
    if (index > DirCount) index = 1;
    // Entry 1 is the current directory, whose path already ends in a backslash; other entries need
    // their name and a backslash added. ScanFiles searches for exactly this text.
    if (index == 1)
        SearchSpec = CurrentPath + FileMask;
    else
        SearchSpec = CurrentPath + DirList[index] + "\\" + FileMask;
    WriteText(1, 1, Blanks(75));
    std::string dir = SearchDir();
    UseHeadingColours();
    WriteText(1, 1, dir.substr(0, 79));
    UseNormalColours();
}

void DrawDirEntry(int row, int index) {
    if (index < 1 || index > MaxDirs) return;
    const BoundedString<12>& name = DirList[index];
    std::string text;
    if (index != 1) text += (index == DirCount) ? LastBranch : Branch;
    text += name.view();
    // n counts the columns that the padding must allow for. Entry 5 "WORK" takes 1 + 4 + 8 = 13
    // columns with its branch mark, while entry 1 "WORK" has no mark and takes 4 + 7 = 11.
    int n = static_cast<int>(name.size()) + (index == 1 ? 1 : 0);
    if (name == "\\") {
        text += " (Root)";
        n = 7;
    }
    text += Blanks(12 - n);
    pc::GotoXY(1, row);
    pc::Write(text);
    // Entry 1 of a subdirectory is two columns narrower than the others. When it is drawn
    // on a row that held another entry (Home from a scrolled list), the two columns are
    // blanked in the normal colours, as a cleared pane has them, so no tail of the longer
    // name stays beside it.
    if (static_cast<int>(text.size()) < 13) {
        // The caller may be drawing in the reverse or heading colours, so the attribute is saved
        // here and put back after the blanks.
        std::uint8_t attr = pc::TextAttr();
        UseNormalColours();
        pc::Write(Blanks(13 - static_cast<int>(text.size())));
        pc::SetTextAttr(attr);
    }
}

void HighlightDirEntry() {
    UseReverseColours();
    DrawDirEntry(DirRow, DirIndex);
    UseNormalColours();
    if (DirIndex >= 1 && DirIndex <= DirCount) {
        // Entry 1 is the current directory itself ("X:\" at a root, which has no long name).
        std::string path = CurrentPath.str();
        // The path line keeps a trailing backslash, but a name lookup needs "C:\WORK" rather than
        // "C:\WORK\". A root of 3 characters keeps its backslash.
        if (DirIndex != 1) path += DirList[DirIndex].view();
        else if (path.size() > 3) path.pop_back();
        ShowLongName(path);
    }
}

void ShowLongName(std::string_view path) {
    if (!pc::LongNamesShown()) return;
    constexpr int Column = 59, Row = 12, Width = 21, Cells = 2 * Width;
    const std::string name = pc::LongName(path);
    // Written into video memory: the cursor and the text window stay as the caller has them.
    std::uint16_t* video = pc::VideoMemory();
    // Writes the full 42 cells, padding with blanks, so a shorter or empty name wipes the previous
    // one. Cell 21 is the first of the second row.
    for (int i = 0; i < Cells; ++i) {
        char c = i < static_cast<int>(name.size()) ? name[static_cast<std::size_t>(i)] : ' ';
        if (i == Cells - 1 && static_cast<int>(name.size()) > Cells) c = '\xaf';  // the name goes on
        // The attribute sits in the high byte and the character in the low one. Without the
        // unsigned cast, a character above 127 could be sign-extended and spoil the attribute.
        video[(Row - 1 + i / Width) * pc::ScreenColumns + Column - 1 + i % Width] =
            static_cast<std::uint16_t>(NormalAttrWord | static_cast<unsigned char>(c));
    }
}

void MarkDirEntry() {
    UseHeadingColours();
    DrawDirEntry(DirRow, DirIndex);
    UseNormalColours();
}

void DrawDirPane() {
    SelectWindow(1);
    int half = ListHeight / 2;
    int count = DirCount, index = DirIndex, height = ListHeight;
    int row;
    // Keeps the bar near the middle of a long list. With 30 entries and a height of 18, entry 15
    // goes to row 9 and the pane starts at entry 7; entry 25 goes to row 13, so that entry 30
    // falls on the last row.
    if (count - half > index)
        row = std::min(index, half);
    else
        row = std::min(index, height - (count - index));
    DirRow = static_cast<std::uint8_t>(std::max(row, 0));
    // Row r shows entry DirIndex - DirRow + r, which puts DirIndex on DirRow. Rows below the last
    // entry are not blanked here.
    for (int r = 1; r <= std::min(height, count); ++r) DrawDirEntry(r, index - DirRow + r);
}

std::string FileLineText(const FileEntry& e) {
    pc::DateTime t = pc::UnpackTime(e.Time);
    std::string line;
    line += e.Tagged ? TagMark : ' ';
    line += e.Name.view();
    // Padding is measured from the line's length so far, which fixes the columns: tag in 1, name
    // from 2, extension from 11, size in 14 to 21, and the date and time up to 38.
    line += Blanks(10 - static_cast<int>(line.size()));
    line += e.Ext.view();
    line += Blanks(13 - static_cast<int>(line.size()));
    line += RightAligned(SizeText(e.Size, 8), 8);
    line += RightAligned(std::to_string(t.Month), 4);
    line += '-';
    line += TwoDigits(t.Day);
    line += '-';
    line += TwoDigits(t.Year % 100);
    int hour = t.Hour >= 13 ? t.Hour - 12 : t.Hour;
    line += RightAligned(std::to_string(hour), 3);
    line += ':';
    line += TwoDigits(t.Min);
    line += t.Hour >= 13 ? 'p' : 'a';
    return line;
}

void DrawFileLine(int row, int index) {
    if (index < 1 || index > MaxFiles) return;
    std::string line = FileLineText(FileList[index]);
    pc::GotoXY(1, row);
    pc::Write(line[0]);
    // The row is cleared once the tag mark is written and before the remaining text, so the clear
    // never runs with the cursor behind the last column.
    pc::ClrEol();
    pc::Write(std::string_view(line).substr(1));
}

// With rescan false the existing FileList is only drawn again, which suits a change of directory
// that leaves the listed files the same. Window 1 is selected on return, so callers can go on
// drawing directories.
void RefreshFilePane(bool rescan) {
    SelectWindow(2);
    if (AutoRefresh) pc::ClrScr();
    if (rescan) {
        ScanFiles();
        CheckFileLimit();
        // Sorting comes before drawing, because the pane shows the first entries of FileList in
        // the order they stand.
        if (FileCount > 0) SortFiles(SortField);
    }
    ShowTotals();
    ShowTaggedTotals();
    if (FileCount == 0) {
        pc::ClrEol();
        pc::Write(" No " + FileMask + " Files");
    } else if (AutoRefresh) {
        for (int i = 1; i <= std::min<int>(FileCount, ListHeight); ++i) DrawFileLine(i, i);
    } else {
        pc::ClrScr();
    }
    SelectWindow(1);
}

void ShowTotals() {
    // The old figures are blanked first, since a shorter number would leave the tail of a longer
    // one beside it.
    WriteText(62, 7, Blanks(16));
    WriteText(62, 8, Blanks(16));
    UseHeadingColours();
    WriteText(59, 6, "Total");
    UseNormalColours();
    WriteAt(62, 7, FileCount, "Files");
    WriteText(62, 8, SizeText(TotalBytes, 10) + " Bytes");
}

void ShowTaggedTotals() {
    WriteText(59, 9, Blanks(18));
    WriteText(62, 10, Blanks(15));
    WriteText(62, 11, Blanks(15));
    // With nothing tagged, the blanks written above are the whole result and the heading
    // disappears too.
    if (TaggedCount > 0) {
        UseHeadingColours();
        WriteText(59, 9, "Tagged");
        UseNormalColours();
        WriteAt(62, 10, TaggedCount, "Files");
        WriteText(62, 11, SizeText(TaggedBytes, 9) + " Bytes");
    }
}

void ShowMask() {
    UseHeadingColours();
    WriteText(59, 3, "Mask= ");
    UseNormalColours();
    WriteText(65, 3, Blanks(14));
    UseReverseColours();
    WriteText(65, 3, CurrentDrive + FileMask);
    UseNormalColours();
}

void ShowBytesFree(int drive) {
    std::int64_t free = pc::DiskFree(drive);
    // The figure is passed on as a 32-bit number, so 5 GB free is shown as 2147483647 instead of
    // wrapping round.
    if (free > 2147483647) free = 2147483647;
    // The text lies on the top line of the frame, so the line is restored first. Its 21 characters
    // end at column 56, just before the tee at 57.
    WriteText(36, 2, std::string(21, DoubleH));
    UseReverseColours();
    WriteAt(36, 2, static_cast<std::int32_t>(free), "Bytes Free");
    UseNormalColours();
}

void ShowSpeedText(std::string_view text) {
    // Restores the frame line under the 13 columns of the search text; an empty text therefore
    // erases it.
    WriteText(3, 2, std::string(13, DoubleH));
    UseReverseColours();
    WriteText(3, 2, text.substr(0, 13));
    UseNormalColours();
}

void ShowSelection(std::string_view path, std::string_view file) {
    WriteText(59, 15, "Path= ");
    WriteText(59, 17, "File= ");
    BoundedString<14> shownPath;
    if (path == "None")
        shownPath = "None";
    else
        shownPath = std::string(path.substr(0, 2)) + LastPathPart(path);
    WriteText(65, 15, Blanks(14));
    WriteText(65, 17, Blanks(14));
    BoundedString<12> shownFile;
    if (file != "None") {
        shownFile = std::string(file) + ".DWG";
        UseHeadingColours();
        WriteText(60, 18, "[Esc]      [Enter]");
        UseNormalColours();
        WriteText(66, 18, "then");
        WriteText(62, 19, "to Load AutoCAD");
    } else {
        // Without a chosen file the key hints are wiped, since they apply only when there is a
        // drawing to load.
        WriteText(59, 18, Blanks(21));
        WriteText(59, 19, Blanks(21));
        shownFile = "None";
    }
    UseHeadingColours();
    WriteText(65, 15, shownPath);
    WriteText(65, 17, shownFile);
    UseNormalColours();
}
