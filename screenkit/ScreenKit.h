// ScreenKit: the screen and input library shared by CALVORIN, CVINSTAL and CVConfig.
// Windows and colour schemes, text at fixed positions, framed pop-up boxes with a shadow, the
// screen stack, the cursor shape, the line editors, the one error window, the Yes/No box and
// the file copy routine. Plain procedures over the library's program-wide variables.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "runtime/BoundedString.h"

using pc::BoundedString;

// --- library state ------------------------------------------------------------------------
struct ColourSet {
    std::uint8_t Background = 0;
    std::uint8_t Foreground = 0;
};

constexpr std::int32_t NoNumber = -999;
constexpr int ScreenStackSlots = 4;

extern char LastKey;  // 27 (Esc) means the user cancelled
extern ColourSet NormalColours, ReverseColours, HeadingColours;
extern std::uint16_t ListHeight;
extern std::uint16_t NormalAttrWord, BarAttrWord, ShadowAttr;
extern std::uint16_t VideoSegment;
extern std::uint16_t* VideoPointer;  // VideoSegment:0
extern std::uint8_t CurrentWindow;
extern std::uint8_t ScreenRows;
extern std::uint16_t ScreenStack[ScreenStackSlots][2000];
extern std::uint8_t ScreenStackTop;  // next free slot, 1..5
// Pushes made while all four slots were in use: they store nothing, and the restores that
// pair with them leave the screen as it is.
extern std::uint8_t ScreenStackOverflow;
extern std::uint8_t SavedCursorStart, SavedCursorEnd;
// Windows 0-5: all left columns, then all top rows, all right columns, all bottom rows.
extern std::uint8_t WindowTable[4][6];

// The program directory with a closing backslash (FindHomeDir).
extern BoundedString<79> HomeDir;

// --- colours and windows ------------------------------------------------------------------
void SetMonoScheme();
void SetColourScheme();
void UseNormalColours();
void UseReverseColours();
void UseHeadingColours();
void InitWindowTable();
void SelectWindow(std::uint8_t n);
void InitVideoPointer();
// The library's start-up steps, the same in every program that links it: the colour scheme by
// the video mode (7: monochrome), SaveCursorShape, HideCursor, InitVideoPointer.
void StartScreenKit();

// --- writing ------------------------------------------------------------------------------
void WriteAt(int x, int y, std::int32_t number, std::string_view text);
void PaintAttr(int x, int y, int count, std::uint16_t attr);

// --- boxes --------------------------------------------------------------------------------
void DrawFrame(int x1, int y1, int x2, int y2);
void ClearBoxInterior(int x1, int y1, int x2, int y2);
void DrawShadow(int x1, int y1, int x2, int y2, std::uint16_t attr);
void OpenBox(int x1, int y1, int x2, int y2, std::string_view title, bool showCancel);
void MessageBox(std::string_view title, std::string_view text);

// --- screen stack and cursor --------------------------------------------------------------
void SaveScreen();
void RestoreScreen();
void SaveCursorShape();
void SetCursorShape(std::uint8_t start, std::uint8_t end);
void ShowCursor();
void HideCursor();

// --- keyboard and file names --------------------------------------------------------------
void FlushKeyboard();
bool FileExists(std::string_view name);
bool NameIsUsable(std::string_view name);
std::string StripTail(std::string_view s, std::string_view tail);

// Sets HomeDir from the program's own path, or by searching `programFile` along the current
// directory and PATH when the own path is empty.
void FindHomeDir(std::string_view programFile);

// --- line editors -------------------------------------------------------------------------
void EditLine(int x1, int y1, int x2, int y2, BoundedString<12>& text, int maxLen, bool wildcards);
void EditField(int x1, int y1, int x2, int y2, BoundedString<79>& text, int maxLen);

// --- errors and confirmations -------------------------------------------------------------
// The error window's text for a code ("ERROR:" for a code it does not know).
std::string_view ErrorMessage(std::uint16_t code);
bool ReportError(std::uint16_t code, bool show);
void AskYesNo(int x1, int y1, int x2, int y2, std::string_view title, std::string_view question,
              const std::set<char>& noKeys);
bool TryDrive(char letter);
bool HasSubdirectory(std::string_view pattern);
void CompactMask(BoundedString<12>& mask);

// --- file copy ----------------------------------------------------------------------------
bool FileCopy(std::string_view source, std::string_view destination);
// Why the last FileCopy could not read its source: the DOS code of the failed read (100 when
// the source ended before its size), 0 when it was read whole or could not be opened. The
// installer stops on it; the browser's batch only asks "Continue? ".
extern int FileCopySourceFault;
