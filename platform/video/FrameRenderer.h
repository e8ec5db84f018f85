// Turns video memory into the bytes that bring a terminal from what it last received to the
// new frame: only the changed range of each row, in the order that needs the fewest cursor
// moves and attribute changes, the shortest cursor move, an attribute change only where the
// attribute changes and only of what changes, runs of one cell repeated by the terminal where
// it can. ECMA-48 sequences, UTF-8 glyphs.
#pragma once

#include <cstdint>
#include <string>

#include "machine/PcState.h"

namespace pc::detail {

struct RenderTarget {
    bool mono = false;      // show attributes as a monochrome adapter does
    int colours = 8;        // 8: bright foregrounds as bold; 16 or more: the bright colours
    bool erase = false;     // erasing fills with the current background (terminfo bce):
                            // runs of blanks may be erased instead of written
    bool cursorVisible = false;
    int cursorColumn = 0;   // 0-based
    int cursorRow = 0;
    bool larger = false;    // the terminal has columns or rows beyond the 80 x 25 screen: an
                            // erase to the end of a row or of the whole display would colour
                            // them, so neither is used (nor a scroll of whole rows)
    bool margins = false;   // left and right margins (DECSLRM) work: a block narrower than
                            // the row can be scrolled by the terminal
    bool repeat = false;    // REP (terminfo rep): the last glyph written is repeated n times
    bool scrollCommands = false;  // SU and SD (terminfo indn, rin); else a scroll region is
                                  // scrolled with LF at its bottom or RI at its top
};

// Appends the bytes for the frame to out and updates shown to match.
void RenderFrame(const std::uint16_t* video, const RenderTarget& target, TerminalShown& shown,
                 std::string& out);

// The terminal's colour for a DOS colour 0-7 (red and blue bits exchanged).
int AnsiColour(int dosColour);

// The attribute sequence that changes the terminal from attribute state `from` (-1: unknown)
// to the state for `attr`; the presenter's state encoding is returned in `to`.
void AppendAttribute(int from, std::uint8_t attr, const RenderTarget& target, std::string& out,
                     int& to);

}  // namespace pc::detail
