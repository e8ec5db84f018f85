// The viewer's window, page table, page layout and the paging keys.
#include "Viewer.h"

std::uint16_t ScreenImage[ImageCells];

std::uint8_t NormalAttr = 0x1F;
std::uint8_t BarAttr = 0x71;
std::uint8_t HighlightAttr = 0x1B;

std::uint8_t* ViewWindow = nullptr;
std::int64_t WindowOffset = 0;
std::uint16_t ValidBytes = 0;
std::uint16_t ReadPos = 0;
bool RunOpen = false;

PageStart PageTable[MaxPage + 1];
std::int32_t CurrentPage = 1;

PagingServices* Services = nullptr;

namespace {

constexpr std::uint8_t Bel = 7;
constexpr std::uint8_t Lf = 10;
constexpr std::uint8_t Cr = 13;
constexpr std::uint8_t Backslash = '\\';
constexpr std::uint8_t Caret = '^';

std::uint16_t Cell(std::uint8_t ch, std::uint8_t attr) {
    return static_cast<std::uint16_t>(attr << 8 | ch);
}

std::uint16_t BlankCell() { return Cell(' ', NormalAttr); }

// Moves the read position on by one byte. When the window's bytes are used up and the file has
// more, the window moves on to the next bytes of the file.
void NextByte() {
    ++ReadPos;
    if (ReadPos == ValidBytes && !Services->FileAtEnd()) {
        WindowOffset += ValidBytes;
        ReadWindow();
        // A file that shrank under us gives an empty window: that is its end.
        ReadPos = 0;
    }
}

// Makes the window hold the start of a recorded page and positions the layout there. The
// window is read again only when it has moved on since that page began.
void GoToPage(const PageStart& start) {
    if (WindowOffset != start.Offset) {
        Services->SeekFile(start.Offset);
        WindowOffset = start.Offset;
        ReadWindow();
    }
    ReadPos = start.Pos;
    RunOpen = start.InRun;
}

PageStart HereAsPageStart() { return PageStart{ReadPos, WindowOffset, RunOpen}; }

}  // namespace

void ChooseAttributes(int videoMode) {
    if (videoMode == 7) {
        NormalAttr = 0x07;
        BarAttr = 0x70;
        HighlightAttr = 0x0F;
    } else {
        NormalAttr = 0x1F;
        BarAttr = 0x71;
        HighlightAttr = 0x1B;
    }
}

void PutText(int cell, const std::string& text, std::uint8_t attr) {
    for (char ch : text) {
        if (cell < 0 || cell >= ImageCells) break;
        ScreenImage[cell++] = Cell(static_cast<std::uint8_t>(ch), attr);
    }
}

void ReadWindow() {
    ValidBytes = Services->ReadFile(ViewWindow, WindowSize);
    Services->DiscardTypeAhead();
}

void ClearPageTable() {
    for (PageStart& entry : PageTable) entry = PageStart{};
}

void LayoutPage() {
    int cell = TextStart;
    bool run = RunOpen;
    while (cell < TextEnd && !EndOfFileMark()) {
        const std::uint8_t byte = ViewWindow[ReadPos];
        if (byte == Lf) {
            // Blanks the rest of the row; the next byte goes to column 1 of the next row. In
            // row 24 this ends the page. A line end also ends a highlighted run.
            const int rowEnd = (cell / 80 + 1) * 80;
            while (cell < rowEnd) ScreenImage[cell++] = BlankCell();
            run = false;
            NextByte();
        } else if (byte == Cr || byte == Bel) {
            ScreenImage[cell++] = BlankCell();
            if (byte == Cr) run = false;
            NextByte();
        } else if (run && byte == Caret) {
            run = false;
            NextByte();
        } else if (!run && byte == Backslash) {
            // "\^" opens a highlighted run; the marker takes no cell. Any other backslash is
            // shown, and the byte after it is laid out as usual. The byte after the backslash
            // may lie in the next window: NextByte has brought it in by then.
            NextByte();
            if (!EndOfFileMark() && ViewWindow[ReadPos] == Caret) {
                run = true;
                NextByte();
            } else {
                ScreenImage[cell++] = Cell(Backslash, NormalAttr);
            }
        } else {
            ScreenImage[cell++] = Cell(byte, run ? HighlightAttr : NormalAttr);
            NextByte();
        }
    }
    RunOpen = run;
    for (; cell <= TextEnd; ++cell) ScreenImage[cell] = BlankCell();
}

void ShowPage() {
    if (CurrentPage < MaxPage)
        LayoutPage();
    else
        PutText(0, "Maximum Page Number Reached !!!", BarAttr);
    Services->ShowImage(ScreenImage);
}

void PageDown() {
    if (EndOfFileMark()) return;
    if (CurrentPage < MaxPage) ++CurrentPage;
    PageTable[CurrentPage] = HereAsPageStart();
    ShowPage();
}

void PageUp() {
    if (CurrentPage == 1) return;
    --CurrentPage;
    GoToPage(PageTable[CurrentPage]);
    if (!EndOfFileMark()) ShowPage();
}

void GoHome() {
    CurrentPage = 1;
    Services->SeekFile(0);
    WindowOffset = 0;
    ReadWindow();
    GoToPage(PageTable[1]);
    if (!EndOfFileMark()) ShowPage();
}

void SkipPages(int n) {
    for (int step = 1; step < n && CurrentPage < MaxPage; ++step) {
        LayoutPage();
        if (EndOfFileMark()) {
            // The file ends on this page: it stays current, shown from its start.
            GoToPage(PageTable[CurrentPage]);
            return;
        }
        ++CurrentPage;
        PageTable[CurrentPage] = HereAsPageStart();
    }
}

int PageParameter(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return 0;
    long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = value * 10 + (text[i] - '0');
        if (value > 32768) return 0;
    }
    if (negative) value = -value;
    if (value > 32767) return 0;
    return static_cast<int>(value);
}
