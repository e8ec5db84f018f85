// Skimmo, the paging text viewer.
//
// Skimmo shows one text file a page at a time on the 80x25 text screen. It never holds the
// whole file: it reads it through one window of 10000 bytes and keeps, for every page the user
// has reached, where that page begins, so that PgUp can go back without reading the file from
// the start. Pages are composed in an off-screen image and shown with one copy into video
// memory.
//
// The paging procedures (layout, PgDn, PgUp, Home, the page skip) reach the file, the keyboard
// and the screen only through the PagingServices below; the program gives them the viewed DOS
// file and the PC screen, the unit tests give them bytes from memory.
#pragma once

#include <cstdint>
#include <string>

// --- screen image ---------------------------------------------------------------------------
constexpr int ImageCells = 2000;       // 80 x 25 cells of (attribute << 8 | character)
constexpr int TextStart = 80;          // first cell of the text area (row 2, column 1)
constexpr int TextEnd = 1919;          // the layout stops here: column 80 of row 24 stays blank
constexpr int KeyRowStart = 1920;      // row 25

extern std::uint16_t ScreenImage[ImageCells];

// Attributes, chosen once at start by the video mode.
extern std::uint8_t NormalAttr;     // 1Fh, mono 07h
extern std::uint8_t BarAttr;        // 71h, mono 70h
extern std::uint8_t HighlightAttr;  // 1Bh, mono 0Fh
void ChooseAttributes(int videoMode);

// --- window ---------------------------------------------------------------------------------
constexpr std::uint16_t WindowSize = 10000;

extern std::uint8_t* ViewWindow;     // WindowSize bytes from the heap
extern std::int64_t WindowOffset;    // file offset of ViewWindow[0]
extern std::uint16_t ValidBytes;     // bytes of the file in the window, 0..WindowSize
extern std::uint16_t ReadPos;        // where the layout reads next
// True while the layout is inside a highlighted run at ReadPos (a run that wrapped past the
// end of the page goes on highlighted on the next one).
extern bool RunOpen;

// The end-of-file mark: the last layout used up the file.
inline bool EndOfFileMark() { return ReadPos == ValidBytes; }

// --- page table -----------------------------------------------------------------------------
constexpr int MaxPage = 1001;  // pages 1..1000 are shown; entry 1001 records where 1000 ended

struct PageStart {
    std::uint16_t Pos = 0;      // read position in the window
    std::int64_t Offset = 0;    // the window's file offset then
    bool InRun = false;         // the page begins inside a highlighted run
};
extern PageStart PageTable[MaxPage + 1];  // indexed 1..MaxPage
extern std::int32_t CurrentPage;

// --- what the paging needs from the machine ---------------------------------------------
class PagingServices {
public:
    virtual ~PagingServices() = default;
    // Positions the viewed file at a byte offset.
    virtual void SeekFile(std::int64_t offset) = 0;
    // Reads up to `count` bytes at the file's position; gives the number read.
    virtual std::uint16_t ReadFile(std::uint8_t* buffer, std::uint16_t count) = 0;
    // True when the file has no bytes after its position.
    virtual bool FileAtEnd() = 0;
    // Empties the keyboard buffer.
    virtual void DiscardTypeAhead() = 0;
    // Copies the 4000-byte image to video memory.
    virtual void ShowImage(const std::uint16_t* image) = 0;
};
extern PagingServices* Services;

// Reads the window at the file's position (the next WindowSize bytes or the rest of the file)
// and discards the type-ahead.
void ReadWindow();
// Clears the page table and the position: page 1 begins at position 0 of the window at 0.
void ClearPageTable();
// Lays out the page that begins at ReadPos into the text area of the image; moves the window on
// as the bytes are used up. ReadPos is then where the next page begins, or the end-of-file mark.
void LayoutPage();
// Shows the current page: laid out and displayed up to page 1000, else the maximum message.
void ShowPage();
// The keys.
void PageDown();
void PageUp();
void GoHome();
// The page skip of "/P" n: steps forward as PgDn does, n - 1 times, without showing anything.
void SkipPages(int n);

// --- the program ----------------------------------------------------------------------------
// Value of the page parameter: a 16-bit signed decimal number, leading blanks allowed;
// anything else counts as 0.
int PageParameter(const std::string& text);

// Writes `text` into the image from `cell` on in `attr`, cut at the image's end.
void PutText(int cell, const std::string& text, std::uint8_t attr);

// The whole program; gives its exit code.
int RunSkimmo();
