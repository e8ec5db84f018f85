// The CRT-style console: a text window, an attribute, the cursor in the shared state, and
// output that wraps at the window's right edge and scrolls the window at its bottom.
#include "video/Crt.h"

#include <algorithm>
#include <cstring>

#include "video/ScreenInternal.h"

namespace pc {
namespace {

using detail::State;

// Per program, as the console's variables of a DOS program are.
struct Console {
    // Both corners belong to the window. Video memory and the shared cursor count from 0, hence
    // the many "- 1" below.
    int x1 = 1, y1 = 1, x2 = ScreenColumns, y2 = ScreenLines;  // current window, 1-based
    std::uint8_t attr = 0x07;
    // -1 means none; otherwise the scan code that the next ReadKey returns.
    int pendingScan = -1;  // second half of an extended key
};
Console g;

// Cleared and inserted cells take the current attribute: 07h gives 0720h.
std::uint16_t Blank() { return static_cast<std::uint16_t>(g.attr << 8 | ' '); }

// Rows count from 0 and both ends are cleared, but only in the window's columns.
void ClearRows(int fromRow0, int toRow0) {
    auto* v = State().video;
    for (int r = fromRow0; r <= toRow0; ++r) std::fill_n(v + r * ScreenColumns + g.x1 - 1, g.x2 - g.x1 + 1, Blank());
}

// Moves rows [top, bottom] of the window by one: up (delete at top) or down (insert at top).
void ShiftRows(int top0, int bottom0, bool up) {
    const int left = g.x1 - 1, width = g.x2 - g.x1 + 1;
    auto* v = State().video;
    if (up) {
        // Going downwards, each row is read before it is overwritten; the other direction would
        // spread the bottom row over the whole range. Inserting runs upwards for the same reason.
        // When top and bottom are the same row, nothing moves and that row is blanked.
        for (int r = top0; r < bottom0; ++r)
            std::memmove(v + r * ScreenColumns + left, v + (r + 1) * ScreenColumns + left,
                         width * sizeof(std::uint16_t));
        for (int c = 0; c < width; ++c) v[bottom0 * ScreenColumns + left + c] = Blank();
    } else {
        for (int r = bottom0; r > top0; --r)
            std::memmove(v + r * ScreenColumns + left, v + (r - 1) * ScreenColumns + left,
                         width * sizeof(std::uint16_t));
        for (int c = 0; c < width; ++c) v[top0 * ScreenColumns + left + c] = Blank();
    }
}

// On the window's last line, or below it, the window scrolls and the cursor stays on that line.
// With y2 = 25 and cursorRow 24, 25 > 24 scrolls. The column does not change; carriage return is a
// step of its own.
void LineFeed(detail::PcState& s) {
    if (s.cursorRow + 1 > g.y2 - 1) {
        ShiftRows(g.y1 - 1, g.y2 - 1, true);
        s.cursorRow = static_cast<std::uint8_t>(g.y2 - 1);
    } else {
        ++s.cursorRow;
    }
}

// All other codes, such as 1Bh, are stored as characters of the PC set.
bool IsControl(unsigned char c) { return c == 7 || c == 8 || c == 10 || c == 13; }

// BEL, backspace, line feed and carriage return.
void Control(detail::PcState& s, unsigned char c) {
    switch (c) {
        case 7:  // BEL: the speaker stays silent
            return;
        case 8:
            // Moves only, erasing nothing, and stops at the window's left edge.
            if (s.cursorColumn > g.x1 - 1) --s.cursorColumn;
            return;
        case 10:
            LineFeed(s);
            return;
        default:  // 13
            s.cursorColumn = static_cast<std::uint8_t>(g.x1 - 1);
            return;
    }
}

// Writing does not take the screen over; until something else does, the text is also echoed to
// standard output. Runs of plain characters go into video memory a row at a time, and the
// presenter gets one tick at the end of the call.
void Output(std::string_view text) {
    detail::NoteActivity();
    if (!detail::TakenOver()) detail::EchoToStdout(text);
    auto& s = State();
    const auto attr = static_cast<std::uint16_t>(g.attr << 8);
    for (std::size_t i = 0; i < text.size();) {
        if (IsControl(static_cast<unsigned char>(text[i]))) {
            Control(s, static_cast<unsigned char>(text[i++]));
            continue;
        }
        // The characters up to the next control character or the window's right edge (a
        // cursor at or past the edge writes one and wraps); the row wraps after its last cell.
        const std::size_t room = static_cast<std::size_t>(std::max(1, g.x2 - s.cursorColumn));
        // With x2 = 80 and cursorColumn 78, room is 2: of "abc", a and b fill the cells 78 and 79,
        // and c starts the next row.
        std::uint16_t* cell = s.video + s.cursorRow * ScreenColumns + s.cursorColumn;
        std::size_t n = 0;
        for (; n < room && i + n < text.size() && !IsControl(static_cast<unsigned char>(text[i + n])); ++n)
            cell[n] = static_cast<std::uint16_t>(attr | static_cast<unsigned char>(text[i + n]));
        i += n;
        // The wrap happens at once, even when the text ends here, so filling the window's last row
        // scrolls it.
        if (n == room) {
            s.cursorColumn = static_cast<std::uint8_t>(g.x1 - 1);
            LineFeed(s);
        } else {
            s.cursorColumn = static_cast<std::uint8_t>(s.cursorColumn + n);
        }
    }
    detail::FrameTick();
}

// Called before arguments are checked, so a call that is then ignored still takes the screen over.
void Owned() {
    detail::NoteActivity();
    detail::TakeOver();
    detail::FrameTick();
}

}  // namespace

namespace detail {
void ResetConsole() { g = Console{}; }
void ClearPendingScan() { g.pendingScan = -1; }
}  // namespace detail

void Window(int x1, int y1, int x2, int y2) {
    Owned();
    // An invalid window is ignored as a whole and the old one stays; a valid one puts the cursor
    // in its top left corner.
    if (x1 < 1 || y1 < 1 || x2 > ScreenColumns || y2 > ScreenLines || x1 > x2 || y1 > y2) return;
    g.x1 = x1;
    g.y1 = y1;
    g.x2 = x2;
    g.y2 = y2;
    State().cursorColumn = static_cast<std::uint8_t>(x1 - 1);
    State().cursorRow = static_cast<std::uint8_t>(y1 - 1);
}

int WindowLeft() { return g.x1; }
int WindowTop() { return g.y1; }
int WindowRight() { return g.x2; }
int WindowBottom() { return g.y2; }

void GotoXY(int x, int y) {
    Owned();
    if (x < 1 || y < 1) return;
    // Coordinates are relative to the window: after Window(10, 5, 40, 20), GotoXY(3, 2) gives
    // column 12 and row 6, stored as 11 and 5. WhereX turns 11 back into 3.
    int col = g.x1 + x - 1, row = g.y1 + y - 1;
    if (col > g.x2 || row > g.y2) return;
    State().cursorColumn = static_cast<std::uint8_t>(col - 1);
    State().cursorRow = static_cast<std::uint8_t>(row - 1);
}

// Can be below 1 when the cursor stands left of the window: with x1 = 10 and cursorColumn 0 it is
// -8.
int WhereX() { return State().cursorColumn + 1 - g.x1 + 1; }
int WhereY() { return State().cursorRow + 1 - g.y1 + 1; }

void Write(std::string_view text) { Output(text); }
void Write(char c) { Output(std::string_view(&c, 1)); }
// Text that exactly fills the row has already wrapped, so the line end then leaves an empty line.
void WriteLn(std::string_view text) {
    Output(text);
    Output("\r\n");
}

void ClrScr() {
    Owned();
    ClearRows(g.y1 - 1, g.y2 - 1);
    State().cursorColumn = static_cast<std::uint8_t>(g.x1 - 1);
    State().cursorRow = static_cast<std::uint8_t>(g.y1 - 1);
}

void ClrEol() {
    Owned();
    auto& s = State();
    // The column counts from 0 and x2 from 1, so their difference includes the cell under the
    // cursor: 80 - 78 clears two. The test keeps the count positive.
    if (s.cursorColumn <= g.x2 - 1)
        std::fill_n(s.video + s.cursorRow * ScreenColumns + s.cursorColumn, g.x2 - s.cursorColumn, Blank());
}

void InsLine() {
    Owned();
    int row = State().cursorRow;
    // A cursor above or below the window changes nothing; its column does not matter, as whole
    // window rows move.
    if (row < g.y1 - 1 || row > g.y2 - 1) return;
    ShiftRows(row, g.y2 - 1, false);
}

void DelLine() {
    Owned();
    int row = State().cursorRow;
    if (row < g.y1 - 1 || row > g.y2 - 1) return;
    ShiftRows(row, g.y2 - 1, true);
}

std::uint8_t TextAttr() { return g.attr; }
void SetTextAttr(std::uint8_t attr) { g.attr = attr; }

void TextColor(int colour) {
    // Bits 0-3 hold the foreground, 4-6 the background and 7 blinking, which colours from 16 on
    // switch on and lower ones switch off. With attribute 17h, TextColor(20) gives 94h.
    int fg = colour >= 16 ? ((colour & 0x0F) | 0x80) : (colour & 0x0F);
    g.attr = static_cast<std::uint8_t>((g.attr & 0x70) | fg);
}

void TextBackground(int colour) {
    // Keeps foreground and blinking: 94h with background 2 becomes A4h.
    g.attr = static_cast<std::uint8_t>((g.attr & 0x8F) | ((colour & 7) << 4));
}

char ReadKey() {
    Owned();
    // An extended key takes two calls: the entry 3B00h returns 0 first and 3Bh next. The held half
    // comes before any new key, or the two halves would be torn apart.
    if (g.pendingScan >= 0) {
        char c = static_cast<char>(g.pendingScan);
        g.pendingScan = -1;
        return c;
    }
    detail::WaitForKeyInBuffer();
    std::uint16_t e = detail::KeyBufferPop();
    auto ch = static_cast<unsigned char>(e & 0xFF);
    if (ch == 0) g.pendingScan = e >> 8;
    return static_cast<char>(ch);
}

bool KeyPressed() {
    detail::TakeOver();  // a test for a key is not activity: see PollInput
    // ReadKey would return the held half without waiting, so it counts as a key.
    if (g.pendingScan >= 0) return true;
    detail::PollInput();
    return !detail::KeyBufferEmpty() && !detail::KeysHeld();
}

void Delay(int milliseconds) {
    if (detail::HeadlessScreen() || milliseconds <= 0) return;
    // The frame is shown before the pause, so the user sees during it what was written before.
    if (detail::TakenOver()) detail::PresentNow();
    detail::SleepMilliseconds(milliseconds);
}

// The cell at row r and column c, both from 0, is at r * ScreenColumns + c, with the attribute in
// the high byte. Writes through the pointer ignore the window.
std::uint16_t* VideoMemory() {
    Owned();
    return State().video;
}

int VideoMode() { return State().videoMode; }

void SetVideoMode(int mode) {
    Owned();
    auto& s = State();
    // Any mode but 7 becomes 3. The screen is cleared to 0720h whatever the current text attribute
    // is, and that attribute stays.
    s.videoMode = static_cast<std::uint8_t>(mode == 7 ? 7 : 3);
    for (auto& cell : s.video) cell = 0x0720;
    s.cursorColumn = s.cursorRow = 0;
    s.cursorStart = mode == 7 ? 11 : 6;
    s.cursorEnd = mode == 7 ? 12 : 7;
    // As the console's own mode change does: the whole screen is the text window again.
    g.x1 = g.y1 = 1;
    g.x2 = ScreenColumns;
    g.y2 = ScreenLines;
    detail::NoteVideoModeSet();
}

void GetCursorShape(std::uint8_t& start, std::uint8_t& end) {
    start = State().cursorStart;
    end = State().cursorEnd;
}

void SetCursorShape(std::uint8_t start, std::uint8_t end) {
    Owned();
    State().cursorStart = start;
    State().cursorEnd = end;
}

int CursorColumn() { return State().cursorColumn + 1; }
int CursorRow() { return State().cursorRow + 1; }

// Counts from the screen's corner and ignores the window, so the cursor may end up outside it,
// where InsLine and DelLine do nothing if the row is not the window's.
void SetCursorPosition(int column, int row) {
    Owned();
    if (column < 1 || column > ScreenColumns || row < 1 || row > ScreenLines) return;
    State().cursorColumn = static_cast<std::uint8_t>(column - 1);
    State().cursorRow = static_cast<std::uint8_t>(row - 1);
}

}  // namespace pc
