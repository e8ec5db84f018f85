// Windows, colour schemes, text at fixed positions, framed boxes with a shadow, the screen
// stack, the cursor shape and the small keyboard and file-name operations of ScreenKit.
#include <algorithm>
#include <cstring>
#include <string>

#include "ScreenKit.h"
#include "dos/Dos.h"
#include "keyboard/Keyboard.h"
#include "runtime/IoResult.h"
#include "video/Crt.h"

// Text goes out through the console calls, while attributes and saved screens are read and written
// directly in video memory through VideoPointer. StartScreenKit chooses the colours that the
// drawing code later reads from the shared variables. A pop-up begins with OpenBox, which saves
// the screen and leaves the text window inside the frame, and ends with RestoreScreen, which
// brings back the cells but not the window, so a SelectWindow has to follow. ScreenRows and
// ListHeight must hold their values before InitWindowTable copies them into the table.
char LastKey = 0;
ColourSet NormalColours, ReverseColours, HeadingColours;
std::uint16_t ListHeight = 0;
std::uint16_t NormalAttrWord = 0, BarAttrWord = 0, ShadowAttr = 0;
std::uint16_t VideoSegment = 0;
std::uint16_t* VideoPointer = nullptr;
std::uint8_t CurrentWindow = 0;
std::uint8_t ScreenRows = 0;
std::uint16_t ScreenStack[ScreenStackSlots][2000];
std::uint8_t ScreenStackTop = 0;
std::uint8_t ScreenStackOverflow = 0;
std::uint8_t SavedCursorStart = 0, SavedCursorEnd = 0;
std::uint8_t WindowTable[4][6];

namespace {

enum { Left = 0, Top = 1, Right = 2, Bottom = 3 };

// Fetches the pointer on first use, so painting and saving also work before StartScreenKit has
// run.
std::uint16_t* Video() {
    if (VideoPointer == nullptr) InitVideoPointer();
    return VideoPointer;
}

// The whole screen as the text window.
void FullScreenWindow() { pc::Window(1, 1, pc::ScreenColumns, ScreenRows); }

}  // namespace

// --- colours and windows ------------------------------------------------------------------

void SetMonoScheme() {
    NormalColours = {0, 7};
    ReverseColours = {15, 0};
    HeadingColours = {0, 15};
    NormalAttrWord = 0x0700;
    BarAttrWord = 0x7000;
    ShadowAttr = 0x07B0;
    VideoSegment = 0xB000;
}

void SetColourScheme() {
    NormalColours = {1, 15};
    ReverseColours = {15, 1};
    HeadingColours = {1, 11};
    // The attribute sits in the high byte, background in its upper half: background 1 and
    // foreground 15, as in NormalColours, give 0x1F00.
    NormalAttrWord = 0x1F00;
    BarAttrWord = 0x7100;
    ShadowAttr = 0x0800;
    VideoSegment = 0xB800;
}

static void UseColours(const ColourSet& set) {
    pc::TextBackground(set.Background);
    pc::TextColor(set.Foreground);
}

void UseNormalColours() { UseColours(NormalColours); }
void UseReverseColours() { UseColours(ReverseColours); }
void UseHeadingColours() { UseColours(HeadingColours); }

void InitWindowTable() {
    static constexpr std::uint8_t left[6] = {1, 3, 18, 56, 3, 2};
    static constexpr std::uint8_t top[6] = {1, 5, 5, 8, 5, 3};
    static constexpr std::uint8_t right[6] = {80, 16, 56, 78, 56, 78};
    // ListHeight 15 gives bottom row 19, so window 1, starting at row 5, has exactly 15 rows.
    const auto listBottom = static_cast<std::uint8_t>(ListHeight + 4);
    for (int n = 0; n < 6; ++n) {
        WindowTable[Left][n] = left[n];
        WindowTable[Top][n] = top[n];
        WindowTable[Right][n] = right[n];
        WindowTable[Bottom][n] = n == 0 ? ScreenRows : listBottom;
    }
    // Applies the current window again, since its rectangle may just have changed.
    SelectWindow(CurrentWindow);
}

void SelectWindow(std::uint8_t n) {
    // A rectangle that the console cannot use (ListHeight 0, a number past the table) leaves
    // the current window and cursor alone; the number is recorded all the same.
    if (n < 6) pc::Window(WindowTable[Left][n], WindowTable[Top][n], WindowTable[Right][n], WindowTable[Bottom][n]);
    CurrentWindow = n;
}

void InitVideoPointer() { VideoPointer = pc::VideoMemory(); }

void StartScreenKit() {
    if (pc::VideoMode() == 7)
        SetMonoScheme();
    else
        SetColourScheme();
    // Must come before HideCursor, or ShowCursor would bring back the hidden shape.
    SaveCursorShape();
    HideCursor();
    InitVideoPointer();
}

// --- writing ------------------------------------------------------------------------------

void WriteAt(int x, int y, std::int32_t number, std::string_view text) {
    // x and y are screen positions, so the caller's window is remembered here and set again at the
    // end; the cursor position is not remembered.
    const int x1 = pc::WindowLeft(), y1 = pc::WindowTop(), x2 = pc::WindowRight(), y2 = pc::WindowBottom();
    FullScreenWindow();
    pc::GotoXY(x, y);
    // Number 5 with text "files" shows "5 files". The limit of 80 below applies to the text alone.
    if (number != NoNumber) pc::Write(std::to_string(number) + ' ');
    pc::Write(text.substr(0, std::min<std::size_t>(text.size(), 80)));
    pc::Window(x1, y1, x2, y2);
}

// attr needs a zero low byte, because it is ORed over the kept character: cell 0x1F41 with attr
// 0x7100 becomes 0x7141.
void PaintAttr(int x, int y, int count, std::uint16_t attr) {
    std::uint16_t* video = Video();
    // Cells past the end of video memory (or before it) are not touched.
    int cell = (y - 1) * pc::ScreenColumns + (x - 1);
    for (int i = 0; i < count; ++i, ++cell) {
        // Skips instead of stopping, so a run that starts before the screen still paints its
        // visible part. Columns are not checked: a run past the right edge goes on in the next
        // row.
        if (cell < 0 || cell >= pc::ScreenCells) continue;
        video[cell] = static_cast<std::uint16_t>((video[cell] & 0x00FF) | attr);
    }
}

// --- boxes --------------------------------------------------------------------------------

void DrawFrame(int x1, int y1, int x2, int y2) {
    FullScreenWindow();
    // Columns 21 to 50 need 28 bars between the corners. Without the max, a negative width would
    // turn into a huge size.
    const std::string bar(static_cast<std::size_t>(std::max(0, x2 - x1 - 1)), '\xCD');
    pc::GotoXY(x1, y1);
    pc::Write('\xC9' + bar + '\xBB');
    for (int y = y1 + 1; y <= y2 - 1; ++y) {
        pc::GotoXY(x1, y);
        pc::Write('\xBA');
        pc::GotoXY(x2, y);
        pc::Write('\xBA');
    }
    pc::GotoXY(x1, y2);
    pc::Write('\xC8' + bar + '\xBC');
}

void ClearBoxInterior(int x1, int y1, int x2, int y2) {
    pc::Window(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
    pc::ClrScr();
}

void DrawShadow(int x1, int y1, int x2, int y2, std::uint16_t attr) {
    FullScreenWindow();
    if (pc::VideoMode() != 7) {
        for (int y = y1 + 1; y <= y2; ++y) PaintAttr(x2 + 1, y, 1, attr);
        // The shadow is offset by one cell: a box from 21,10 to 50,13 gets column 51 in rows 11 to
        // 13, and row 14 from column 22 to 51.
        PaintAttr(x1 + 1, y2 + 1, x2 - x1 + 1, attr);
    } else {
        // Written in the current text colours, here the normal ones OpenBox sets just before.
        for (int y = y1 + 1; y <= y2; ++y) WriteAt(x2 + 1, y, NoNumber, "\xB0");
        for (int x = x1 + 1; x <= x2 + 1; ++x) WriteAt(x, y2 + 1, NoNumber, "\xB0");
    }
}

void OpenBox(int x1, int y1, int x2, int y2, std::string_view title, bool showCancel) {
    const BoundedString<30> shown(title);
    // Has to precede all drawing, or the saved copy would contain parts of the box.
    SaveScreen();
    if (showCancel) WriteAt(45, ScreenRows, NoNumber, "Cancel");
    UseReverseColours();
    ClearBoxInterior(x1, y1, x2, y2);
    DrawFrame(x1, y1, x2, y2);
    UseNormalColours();
    DrawShadow(x1, y1, x2, y2, ShadowAttr);
    // DrawShadow leaves the full-screen window set, so the interior is selected again before the
    // title is written.
    pc::Window(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
    pc::GotoXY(2, 1);
    UseReverseColours();
    pc::Write(shown.view());
    UseNormalColours();
}

void MessageBox(std::string_view title, std::string_view text) {
    const BoundedString<79> heading(title), message(text);
    OpenBox(21, 10, 50, 13, heading, false);
    UseReverseColours();
    pc::GotoXY(2, 2);
    pc::Write(message.view());
    UseNormalColours();
    FlushKeyboard();
    // An extended key arrives as 0 followed by a second code; looping on 0 consumes both, so
    // nothing is left for the next read.
    while (pc::ReadKey() == 0) {
    }
    RestoreScreen();
    SelectWindow(1);
}

// --- screen stack and cursor --------------------------------------------------------------
// Four slots. A push with all four in use stores nothing but is counted, and the restore that
// pairs with it leaves the screen as it is, so that every later restore still brings back the
// screen its own box saved.

void SaveScreen() {
    // The top starts at 0, and this makes the first save use slot 0.
    if (ScreenStackTop < 1) ScreenStackTop = 1;
    if (ScreenStackTop > ScreenStackSlots) {
        // Held at 255, because a wrap to 0 would make the next restore pop a real slot.
        if (ScreenStackOverflow < 255) ++ScreenStackOverflow;
        return;
    }
    std::memcpy(ScreenStack[ScreenStackTop - 1], Video(), sizeof ScreenStack[0]);
    ++ScreenStackTop;
}

void RestoreScreen() {
    if (ScreenStackOverflow > 0) {
        --ScreenStackOverflow;
        return;
    }
    // With nothing left to pop, the top stays at 1 and slot 0 is copied again.
    if (ScreenStackTop > 1) --ScreenStackTop;
    if (ScreenStackTop < 1) ScreenStackTop = 1;
    std::memcpy(Video(), ScreenStack[ScreenStackTop - 1], sizeof ScreenStack[0]);
}

void SaveCursorShape() { pc::GetCursorShape(SavedCursorStart, SavedCursorEnd); }

void SetCursorShape(std::uint8_t start, std::uint8_t end) { pc::SetCursorShape(start, end); }

void ShowCursor() { SetCursorShape(SavedCursorStart, SavedCursorEnd); }

// Bit 5 of the start line switches the cursor off in the BIOS call.
void HideCursor() { SetCursorShape(0x20, 0); }

// --- keyboard and file names --------------------------------------------------------------

void FlushKeyboard() { pc::FlushKeyboard(); }

bool FileExists(std::string_view name) {
    const BoundedString<79> path(name);
    std::uint16_t attr = 0;
    pc::GetFAttr(path.view(), attr);
    // Only file not found (2) and path not found (3) count as missing; another error, such as
    // access denied (5), still returns true.
    return pc::DosError != 2 && pc::DosError != 3;
}

bool NameIsUsable(std::string_view name) {
    const BoundedString<12> n(name);
    if (n.empty() || n[0] == '.') {
        // A refused name looks to callers like Esc; an accepted one leaves LastKey alone.
        LastKey = 27;
        return false;
    }
    return true;
}

// Cuts by length without comparing the tail: "HOUSE.DWG" with ".DWG" keeps 9 - 4 = 5 characters,
// "HOUSE". The int casts keep the difference signed when the tail is longer.
std::string StripTail(std::string_view s, std::string_view tail) {
    const BoundedString<79> text(s), end(tail);
    return pc::Copy(text.view(), 1, static_cast<int>(text.length()) - static_cast<int>(end.length()));
}
