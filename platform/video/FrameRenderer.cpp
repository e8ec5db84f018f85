#include "video/FrameRenderer.h"

#include <algorithm>
#include <cstring>

#include "video/Cp437.h"

namespace pc::detail {
namespace {

// Presenter state encoding: colour: fg (0-15) | bg << 4 | blink << 7, bit 8 marks colour.
// Mono: bit 0 bold, 1 underline, 2 reverse, 3 blink, bit 9 marks mono.
constexpr int ColourTag = 0x100, MonoTag = 0x200;

int MonoState(std::uint8_t attr) {
    int fg = attr & 7, bg = (attr >> 4) & 7;
    int s = MonoTag;
    if (bg == 7) s |= 4;
    else if (fg == 1 && bg == 0) s |= 2;
    if (attr & 8) s |= 1;
    if (attr & 0x80) s |= 8;
    return s;
}

bool MonoInvisible(std::uint8_t attr) { return (attr & 0x77) == 0; }

// A cell whose glyph is the blank (a space or code 0).
bool IsBlank(std::uint16_t cell) {
    auto ch = cell & 0xFF;
    return ch == 0x20 || ch == 0;
}

void AppendNumber(std::string& out, int n) {
    char buf[12];
    int len = 0;
    do {
        buf[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    while (len) out += buf[--len];
}

void AppendParam(std::string& out, bool& first, int n) {
    if (!first) out += ';';
    first = false;
    AppendNumber(out, n);
}

// Glyph bytes of a cell as shown.
const std::string& CellGlyph(std::uint16_t cell, const RenderTarget& t) {
    auto ch = static_cast<std::uint8_t>(cell & 0xFF);
    auto attr = static_cast<std::uint8_t>(cell >> 8);
    if (t.mono && MonoInvisible(attr)) ch = ' ';
    return cp437::GlyphUtf8(ch);
}

// Cursor move from the shown position to (col, row), appended in its shortest form.
void AppendMove(int& shownCol, int& shownRow, int col, int row, std::string& out) {
    if (shownRow == row && shownCol == col) return;
    std::string best;
    // Absolute position: ESC [ r ; c H, with the defaults left out.
    best = "\x1b[";
    if (row != 0 || col != 0) AppendNumber(best, row + 1);
    if (col != 0) {
        best += ';';
        AppendNumber(best, col + 1);
    }
    best += 'H';
    if (shownRow >= 0 && shownCol >= 0) {
        std::string rel;
        if (shownRow == row) {
            if (col == 0) {
                rel = "\r";
            } else {
                int d = col - shownCol;
                rel = "\x1b[";
                if (d < -1 || d > 1) AppendNumber(rel, d < 0 ? -d : d);
                rel += d > 0 ? 'C' : 'D';
            }
        } else if (row == shownRow + 1 && col == 0) {
            rel = "\r\n";
        } else if (row == shownRow + 1 && col == shownCol) {
            rel = "\n";
        }
        if (!rel.empty() && rel.size() < best.size()) best = rel;
    }
    out += best;
    shownRow = row;
    shownCol = col;
}

void AppendCell(TerminalShown& s, std::uint16_t cell, const RenderTarget& t, std::string& out) {
    AppendAttribute(s.sgr, static_cast<std::uint8_t>(cell >> 8), t, out, s.sgr);
    out += CellGlyph(cell, t);
}

// The bytes that rewriting cells [from, to) of a row would cost, starting with attribute state
// sgr (updated).
std::size_t RewriteCost(const std::uint16_t* row, int from, int to, const RenderTarget& t, int& sgr) {
    std::string tmp;
    for (int c = from; c < to; ++c) {
        AppendAttribute(sgr, static_cast<std::uint8_t>(row[c] >> 8), t, tmp, sgr);
        tmp += CellGlyph(row[c], t);
    }
    return tmp.size();
}

}  // namespace

int AnsiColour(int dosColour) {
    int c = dosColour & 7;
    return (c & 2) | ((c & 1) << 2) | ((c & 4) >> 2);
}

void AppendAttribute(int from, std::uint8_t attr, const RenderTarget& t, std::string& out, int& to) {
    std::string seq;
    bool first = true;
    if (t.mono) {
        int want = MonoState(attr);
        if (from == want) {
            to = want;
            return;
        }
        int have = (from >= 0 && (from & MonoTag)) ? from : -1;
        if (have < 0 || ((have & ~want) & 0xF)) {
            // Something must go off: start from the plain state.
            AppendParam(seq, first, 0);
            have = MonoTag;
        }
        int on = want & ~have;
        if (on & 1) AppendParam(seq, first, 1);
        if (on & 2) AppendParam(seq, first, 4);
        if (on & 8) AppendParam(seq, first, 5);
        if (on & 4) AppendParam(seq, first, 7);
        to = want;
    } else {
        int want = ColourTag | attr;
        if (from == want) {
            to = want;
            return;
        }
        int fg = attr & 0x0F, bg = (attr >> 4) & 7;
        bool blink = attr & 0x80;
        bool known = from >= 0 && (from & ColourTag);
        int ofg = known ? (from & 0x0F) : -1, obg = known ? ((from >> 4) & 7) : -1;
        bool oblink = known && (from & 0x80);
        bool boldColours = t.colours < 16;
        if (!known) {
            AppendParam(seq, first, 0);
            ofg = obg = -1;
            oblink = false;
            if (boldColours && (fg & 8)) AppendParam(seq, first, 1);
        } else if (boldColours && ((ofg & 8) != (fg & 8))) {
            if (!(fg & 8)) {
                // Bold off also needs the colours again on some terminals: 22 is enough.
                AppendParam(seq, first, 22);
            } else {
                AppendParam(seq, first, 1);
            }
        }
        if (fg != ofg) {
            if (boldColours) {
                if ((fg & 7) != (ofg & 7) || ofg < 0) AppendParam(seq, first, 30 + AnsiColour(fg));
            } else {
                AppendParam(seq, first, ((fg & 8) ? 90 : 30) + AnsiColour(fg));
            }
        }
        if (bg != obg) AppendParam(seq, first, 40 + AnsiColour(bg));
        if (blink != oblink) AppendParam(seq, first, blink ? 5 : 25);
        to = want;
    }
    if (!seq.empty()) {
        out += "\x1b[";
        out += seq;
        out += 'm';
    }
}

void RenderFrame(const std::uint16_t* video, const RenderTarget& t, TerminalShown& s,
                 std::string& out) {
    constexpr int W = 80, H = 25;
    if (!s.valid && !t.mono && t.erase && !t.larger) {
        // A whole frame: clear the screen in the commonest blank attribute first, and draw
        // only what differs from that.
        int count[256] = {};
        for (int i = 0; i < W * H; ++i)
            if (IsBlank(video[i])) ++count[video[i] >> 8];
        int best = 0;
        for (int a = 1; a < 256; ++a)
            if (count[a] > count[best]) best = a;
        if (count[best] >= W) {
            AppendAttribute(s.sgr, static_cast<std::uint8_t>(best), t, out, s.sgr);
            out += "\x1b[2J";
            for (auto& cell : s.cells) cell = static_cast<std::uint16_t>(best << 8 | ' ');
            s.valid = true;
        }
    }
    for (int r = 0; r < H; ++r) {
        const std::uint16_t* row = video + r * W;
        std::uint16_t* shownRow = s.cells + r * W;
        int a = 0, b = W - 1;
        if (s.valid) {
            while (a < W && row[a] == shownRow[a]) ++a;
            if (a == W) continue;
            while (b > a && row[b] == shownRow[b]) --b;
        }
        AppendMove(s.column, s.row, a, r, out);
        int c = a;
        while (c <= b) {
            if (s.valid && row[c] == shownRow[c]) {
                // A run of unchanged cells: rewrite it or jump over it, whichever is shorter.
                int e = c;
                while (e <= b && row[e] == shownRow[e]) ++e;
                // (The terminal's cursor may lag behind c after an erase.)
                int sgr = s.sgr;
                int probeCol = s.column, probeRow = s.row;
                std::string toStart;
                AppendMove(probeCol, probeRow, c, r, toStart);
                std::size_t rewrite = toStart.size() + RewriteCost(row, c, e, t, sgr);
                probeCol = s.column;
                probeRow = s.row;
                std::string jump;
                AppendMove(probeCol, probeRow, e, r, jump);
                if (jump.size() < rewrite) {
                    out += jump;
                    s.column = e;
                    c = e;
                    continue;
                }
                out += toStart;
                s.column = c;
                for (; c < e; ++c) AppendCell(s, row[c], t, out);
                s.column = c;
                continue;
            }
            if (s.column != c) AppendMove(s.column, s.row, c, r, out);
            if (!t.mono && t.erase && IsBlank(row[c])) {
                // Blanks in one attribute: erased with the background colour instead of
                // written, to the end of the row (EL) or for a long run (ECH).
                int e = c;
                while (e < W && IsBlank(row[e]) && (row[e] >> 8) == (row[c] >> 8)) ++e;
                if (e == W && e - c >= 4 && !t.larger) {
                    AppendAttribute(s.sgr, static_cast<std::uint8_t>(row[c] >> 8), t, out, s.sgr);
                    out += "\x1b[K";
                    b = W - 1;
                    break;
                }
                int n = std::min(e, b + 1) - c;
                if (n >= 12) {
                    AppendAttribute(s.sgr, static_cast<std::uint8_t>(row[c] >> 8), t, out, s.sgr);
                    out += "\x1b[";
                    AppendNumber(out, n);
                    out += 'X';
                    c += n;
                    continue;
                }
            }
            AppendCell(s, row[c], t, out);
            ++c;
            s.column = c;
        }
        if (s.column >= W) s.column = -1;  // the terminal may hold the cursor in the last column
        std::memcpy(shownRow + a, row + a, sizeof(std::uint16_t) * (b - a + 1));
    }
    s.valid = true;
    int vis = t.cursorVisible ? 1 : 0;
    if (t.cursorVisible) AppendMove(s.column, s.row, t.cursorColumn, t.cursorRow, out);
    if (s.cursorVisible != vis) {
        out += vis ? "\x1b[?25h" : "\x1b[?25l";
        s.cursorVisible = vis;
    }
}

}  // namespace pc::detail
