// The PC text screen as the programs see it: the CRT-style console (current text window,
// current attribute, cursor, wrapping and scrolling output, key reading), direct access to
// text video memory, the video mode and the BIOS cursor shape.
//
// Coordinates are 1-based. Console positions are relative to the current window; video memory
// cells are numbered 0..1999 row by row, each a 16-bit value: attribute in the high byte,
// CP437 character in the low byte (as the words at B800:0000 read on a PC).
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

constexpr int ScreenColumns = 80;
constexpr int ScreenLines = 25;
constexpr int ScreenCells = ScreenColumns * ScreenLines;

// --- text window and cursor -------------------------------------------------------------
// An invalid window (left > right, top > bottom, a 0 coordinate, beyond the screen) is
// ignored and leaves the cursor; a valid one becomes current and homes the cursor.
void Window(int x1, int y1, int x2, int y2);
// Current window in screen coordinates (1-based, inclusive).
int WindowLeft();
int WindowTop();
int WindowRight();
int WindowBottom();
// Cursor moves relative to the window; a position outside the window is ignored.
void GotoXY(int x, int y);
int WhereX();  // relative to the window
int WhereY();

// --- output -------------------------------------------------------------------------------
// Writes CP437 bytes at the cursor in the current attribute. Wraps at the window's right edge
// and scrolls the window at its bottom. CR moves to the window's left edge, LF one row down
// (scrolling at the bottom), BEL sounds nothing, BS moves left within the row.
void Write(std::string_view text);
void Write(char c);
void WriteLn(std::string_view text = {});  // text, then CR LF
void ClrScr();   // clears the window with the current attribute, cursor home
void ClrEol();   // clears from the cursor to the window's right edge
void InsLine();  // inserts a blank line at the cursor row, scrolling the rest of the window down
void DelLine();  // deletes the cursor row, scrolling the rest of the window up

// --- attribute ----------------------------------------------------------------------------
// Bits 0-3 foreground, 4-6 background, 7 blink.
std::uint8_t TextAttr();
void SetTextAttr(std::uint8_t attr);
// Foreground as given; 16 or more means its low four bits plus blink.
void TextColor(int colour);
// Background through its low three bits.
void TextBackground(int colour);

// --- keys ---------------------------------------------------------------------------------
// Blocks for a key. An extended key is returned as 0 and its scan code on the next call.
char ReadKey();
// True when a key is waiting (also the pending second half of an extended key). Never
// blocks and never releases the next chunk of a key script.
bool KeyPressed();

// --- time ---------------------------------------------------------------------------------
// Waits; a headless run skips the wait.
void Delay(int milliseconds);

// --- video memory and BIOS ---------------------------------------------------------------
// The 2000 cells of the screen. Writing them changes what is shown at the next frame.
std::uint16_t* VideoMemory();
// 3 (80x25 colour) or 7 (monochrome), as the video BIOS reports it.
int VideoMode();
// Sets the video mode again, which clears the screen (attribute 07h), makes the whole screen
// the text window and homes the cursor.
void SetVideoMode(int mode);
// The BIOS cursor shape: start and end scan lines. A start line with bit 5 set (20h) hides it.
void GetCursorShape(std::uint8_t& start, std::uint8_t& end);
void SetCursorShape(std::uint8_t start, std::uint8_t end);
// The hardware cursor position in screen coordinates (1-based), for programs that write
// video memory directly and put the cursor back themselves.
int CursorColumn();
int CursorRow();
void SetCursorPosition(int column, int row);

}  // namespace pc
