#include "video/FrameRenderer.h"

#include <algorithm>
#include <cstring>

#include "machine/Cp437.h"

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

void AppendCsi(std::string& out, int n, char final, int omitted = 1) {
    out += "\x1b[";
    if (n != omitted) AppendNumber(out, n);
    out += final;
}

// A move within the row from column `from` to `to` (known columns): CR, BS, CUF, CUB or CHA.
std::string HorizontalMove(int from, int to) {
    std::string best;
    if (from == to) return best;
    if (to == 0) return "\r";
    if (to < from && from - to <= 3) return std::string(static_cast<std::size_t>(from - to), '\b');
    AppendCsi(best, to > from ? to - from : from - to, to > from ? 'C' : 'D');
    std::string cha;
    AppendCsi(cha, to + 1, 'G');
    if (cha.size() < best.size()) best = cha;
    std::string cr = "\r";
    AppendCsi(cr, to, 'C');
    return cr.size() < best.size() ? cr : best;
}

// Cursor move from the shown position to (col, row), appended in its shortest form: CUP, or
// a vertical step (LF, RI, CUU, CUD, VPA) with a horizontal one. Between frames the scroll
// region is the whole screen, and LF and RI are used only where they cannot scroll it.
void AppendMove(int& shownCol, int& shownRow, int col, int row, std::string& out) {
    if (shownRow == row && shownCol == col) return;
    // Absolute position: ESC [ r ; c H, with the defaults left out.
    std::string best = "\x1b[";
    if (row != 0 || col != 0) AppendNumber(best, row + 1);
    if (col != 0) {
        best += ';';
        AppendNumber(best, col + 1);
    }
    best += 'H';
    if (shownRow >= 0 && shownCol >= 0) {
        std::string vertical;
        if (row == shownRow + 1) {
            vertical = "\n";  // output processing is off: LF keeps the column
        } else if (row == shownRow - 1) {
            vertical = "\x1bM";
        } else if (row != shownRow) {
            AppendCsi(vertical, row > shownRow ? row - shownRow : shownRow - row, row > shownRow ? 'B' : 'A');
            std::string vpa;
            AppendCsi(vpa, row + 1, 'd');
            if (vpa.size() < vertical.size()) vertical = vpa;
        }
        std::string rel = vertical + HorizontalMove(shownCol, col);
        if (row == shownRow + 1 && col == 0) rel = "\r\n";
        if (rel.size() < best.size()) best = rel;
    }
    out += best;
    shownRow = row;
    shownCol = col;
}

// Writes cells [from, to) of a row, with the attribute changes they need (sgr is the
// attribute state, updated). A run of equal cells is its glyph once and REP for the rest
// where the terminal has REP and that is shorter; only for an ASCII glyph, since some
// terminals repeat nothing else (tmux, which may be run with an xterm's description).
void AppendCells(const std::uint16_t* row, int from, int to, const RenderTarget& t, int& sgr, std::string& out) {
    for (int c = from; c < to;) {
        int e = c + 1;
        while (e < to && row[e] == row[c]) ++e;
        AppendAttribute(sgr, static_cast<std::uint8_t>(row[c] >> 8), t, out, sgr);
        const std::string& glyph = CellGlyph(row[c], t);
        auto n = static_cast<std::size_t>(e - c);
        out += glyph;
        std::size_t before = out.size();
        if (t.repeat && n > 1 && glyph.size() == 1) {
            AppendCsi(out, static_cast<int>(n - 1), 'b');
            if (out.size() - before >= glyph.size() * (n - 1)) out.resize(before);
        }
        if (out.size() == before)
            for (std::size_t k = 1; k < n; ++k) out += glyph;
        c = e;
    }
}

// The bytes that rewriting cells [from, to) of a row would cost, starting with attribute state
// sgr (updated).
std::size_t RewriteCost(const std::uint16_t* row, int from, int to, const RenderTarget& t, int& sgr) {
    std::string tmp;
    AppendCells(row, from, to, t, sgr, tmp);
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
        // From the plain state (a reset, then what is on), or from the known state with the
        // codes of what goes off and what comes on, whichever is shorter.
        struct Code {
            int bit, on, off;
        };
        static constexpr Code codes[] = {{1, 1, 22}, {2, 4, 24}, {8, 5, 25}, {4, 7, 27}};
        AppendParam(seq, first, 0);
        for (const Code& c : codes)
            if (want & c.bit) AppendParam(seq, first, c.on);
        if (from >= 0 && (from & MonoTag)) {
            std::string change;
            bool none = true;
            for (const Code& c : codes)
                if ((from ^ want) & c.bit) AppendParam(change, none, (want & c.bit) ? c.on : c.off);
            if (change.size() < seq.size()) seq = change;
        }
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
        if (seq != "0") out += seq;  // a reset alone: the parameter's default
        out += 'm';
    }
}

namespace {

constexpr int W = 80, H = 25;

// The changed cells [first, last] of a row, against what the terminal shows (the whole row
// when that is not known).
struct RowSpan {
    int row, first, last;
};

int ChangedRows(const std::uint16_t* video, const TerminalShown& s, RowSpan* spans) {
    int n = 0;
    for (int r = 0; r < H; ++r) {
        const std::uint16_t* row = video + r * W;
        const std::uint16_t* shownRow = s.cells + r * W;
        int a = 0, b = W - 1;
        if (s.valid) {
            while (a < W && row[a] == shownRow[a]) ++a;
            if (a == W) continue;
            while (b > a && row[b] == shownRow[b]) --b;
        }
        spans[n++] = {r, a, b};
    }
    return n;
}

void RenderRow(const std::uint16_t* video, const RowSpan& span, const RenderTarget& t, TerminalShown& s,
               std::string& out) {
    const int r = span.row, a = span.first;
    int b = span.last;
    const std::uint16_t* row = video + r * W;
    std::uint16_t* shownRow = s.cells + r * W;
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
            AppendCells(row, c, e, t, s.sgr, out);
            s.column = c = e;
            continue;
        }
        if (s.column != c) AppendMove(s.column, s.row, c, r, out);
        if (!t.mono && t.erase && IsBlank(row[c])) {
            // Blanks in one attribute: erased with the background colour instead of
            // written, to the end of the row (EL) or for a long run (ECH) that nothing
            // follows or that REP cannot write for less.
            int e = c;
            while (e < W && IsBlank(row[e]) && (row[e] >> 8) == (row[c] >> 8)) ++e;
            if (e == W && e - c >= 4 && !t.larger) {
                AppendAttribute(s.sgr, static_cast<std::uint8_t>(row[c] >> 8), t, out, s.sgr);
                out += "\x1b[K";
                b = W - 1;
                break;
            }
            int n = std::min(e, b + 1) - c;
            if (n >= 12 && !(t.repeat && c + n <= b)) {
                AppendAttribute(s.sgr, static_cast<std::uint8_t>(row[c] >> 8), t, out, s.sgr);
                out += "\x1b[";
                AppendNumber(out, n);
                out += 'X';
                c += n;
                continue;
            }
        }
        // Changed cells: a run of equal ones goes out together (REP may repeat it).
        int e = c + 1;
        while (e <= b && row[e] == row[c]) ++e;
        AppendCells(row, c, e, t, s.sgr, out);
        s.column = c = e;
    }
    if (s.column >= W) s.column = -1;  // the terminal may hold the cursor in the last column
    std::memcpy(shownRow + a, row + a, sizeof(std::uint16_t) * (b - a + 1));
}

// The bytes from the terminal's state to the start of a row: the cursor move and the row's
// first attribute.
std::size_t StartCost(const std::uint16_t* video, const RowSpan& span, const RenderTarget& t, const TerminalShown& s) {
    std::string bytes;
    int col = s.column, row = s.row, sgr = s.sgr;
    AppendMove(col, row, span.first, span.row, bytes);
    AppendAttribute(sgr, static_cast<std::uint8_t>(video[span.row * W + span.first] >> 8), t, bytes, sgr);
    return bytes.size();
}

// Rows reordered at most: a frame of a few changed rows (a highlight that moves, a field
// typed into) is where the order counts; a larger one is written top to bottom.
constexpr int MaxReordered = 8;

// The changed cells of every row, against what the terminal shows: top to bottom, or for a
// few rows each next the one that starts with the fewest bytes from where the last ended (a
// highlight bar that moves then needs one attribute change, not two), whichever is shorter.
void RenderRows(const std::uint16_t* video, const RenderTarget& t, TerminalShown& s, std::string& out) {
    RowSpan spans[H];
    int n = ChangedRows(video, s, spans);
    if (n <= 1 || n > MaxReordered) {
        for (int k = 0; k < n; ++k) RenderRow(video, spans[k], t, s, out);
        return;
    }
    TerminalShown nearest = s;
    std::string reordered;
    bool done[H] = {};
    for (int k = 0; k < n; ++k) {
        int next = -1;
        std::size_t cheapest = 0;
        for (int i = 0; i < n; ++i) {
            if (done[i]) continue;
            std::size_t cost = StartCost(video, spans[i], t, nearest);
            if (next < 0 || cost < cheapest) {
                next = i;
                cheapest = cost;
            }
        }
        if (next < 0) break;  // every row written
        done[next] = true;
        RenderRow(video, spans[next], t, nearest, reordered);
    }
    std::string inOrder;
    TerminalShown probe = s;
    for (int k = 0; k < n; ++k) RenderRow(video, spans[k], t, probe, inOrder);
    if (reordered.size() < inOrder.size()) {
        s = nearest;
        out += reordered;
    } else {
        s = probe;
        out += inOrder;
    }
}

// A block of rows [top, bottom] and columns [left, right] that moved one row up (shift 1,
// as a pane whose first line was deleted) or down (shift -1): the terminal moves it itself.
struct Scroll {
    int top, bottom, left, right, shift;
};

// What the terminal shows after the scroll, and the bytes that make it: a scroll region
// (DECSTBM), with left and right margins (DECSLRM) when the block is narrower than the row,
// SU or SD (or, where the terminal has neither, LF at the region's bottom or RI at its top),
// then the regions reset (which homes the cursor). The line that comes in holds blanks in the
// current attribute where erasing fills with it, else it is marked unknown, so that it is
// drawn whatever the terminal filled it with.
void ApplyScroll(const Scroll& sc, const std::uint16_t* video, const RenderTarget& t, TerminalShown& s,
                 std::string& out) {
    bool margins = sc.left > 0 || sc.right < W - 1;
    if (margins) {
        out += "\x1b[?69h\x1b[";
        AppendNumber(out, sc.left + 1);
        out += ';';
        AppendNumber(out, sc.right + 1);
        out += 's';
    }
    out += "\x1b[";
    AppendNumber(out, sc.top + 1);
    out += ';';
    AppendNumber(out, sc.bottom + 1);
    out += 'r';
    if (t.scrollCommands) {
        out += sc.shift > 0 ? "\x1b[S" : "\x1b[T";
    } else {
        // The cursor to the region's edge, inside the margins (an absolute CUP, which they
        // do not bound), then the line feed or reverse index that scrolls it.
        out += "\x1b[";
        AppendNumber(out, (sc.shift > 0 ? sc.bottom : sc.top) + 1);
        if (sc.left > 0) {
            out += ';';
            AppendNumber(out, sc.left + 1);
        }
        out += sc.shift > 0 ? "H\n" : "H\x1bM";
    }
    if (margins) out += "\x1b[s\x1b[?69l";
    out += "\x1b[r";
    int width = sc.right - sc.left + 1;
    auto rowAt = [&](int r) { return s.cells + r * W + sc.left; };
    if (sc.shift > 0) {
        for (int r = sc.top; r < sc.bottom; ++r) std::memcpy(rowAt(r), rowAt(r + 1), sizeof(std::uint16_t) * width);
    } else {
        for (int r = sc.bottom; r > sc.top; --r) std::memcpy(rowAt(r), rowAt(r - 1), sizeof(std::uint16_t) * width);
    }
    int fresh = sc.shift > 0 ? sc.bottom : sc.top;
    bool blanks = t.erase && !t.mono && s.sgr >= 0 && (s.sgr & ColourTag);
    for (int c = sc.left; c <= sc.right; ++c)
        s.cells[fresh * W + c] = blanks ? static_cast<std::uint16_t>((s.sgr & 0xFF) << 8 | ' ')
                                        : static_cast<std::uint16_t>(~video[fresh * W + c]);
    s.row = s.column = 0;
}

// The scroll that makes the frame cheapest, if one does: for each direction, the runs of rows
// whose changed cells are found one row further in what the terminal shows.
bool BestScroll(const std::uint16_t* video, const RenderTarget& t, const TerminalShown& s, Scroll& best) {
    // The frame without a scroll is priced only when there is a block to scroll.
    std::size_t bestCost = 0;
    bool priced = false, found = false;
    auto plainCost = [&] {
        if (!priced) {
            std::string plain;
            TerminalShown probe = s;
            RenderRows(video, t, probe, plain);
            bestCost = plain.size();
            priced = true;
        }
        return bestCost;
    };
    for (int shift : {1, -1}) {
        int r = 0;
        while (r < H) {
            int left = W, right = -1, from = r;
            for (; r < H; ++r) {
                int src = r + shift;
                if (src < 0 || src >= H) break;
                // A row belongs to the run when most of its changed cells are found in the
                // row it would come from (a row that did not change: when it equals that row).
                int changed = 0, moved = 0, l = W, rt = -1;
                bool same = true;
                for (int c = 0; c < W; ++c) {
                    std::uint16_t v = video[r * W + c];
                    bool fromSrc = v == s.cells[src * W + c];
                    same = same && fromSrc;
                    if (v == s.cells[r * W + c]) continue;
                    ++changed;
                    if (!fromSrc) continue;
                    ++moved;
                    l = std::min(l, c);
                    rt = std::max(rt, c);
                }
                if (changed ? moved * 2 < changed : !same) break;
                left = std::min(left, l);
                right = std::max(right, rt);
            }
            if (r - from >= 2 && left <= right) {
                // Rows [from, r) took their content from the row `shift` away: the region
                // spans them and the row the content came from.
                Scroll sc{shift > 0 ? from : from - 1, shift > 0 ? r : r - 1, 0, W - 1, shift};
                if (t.margins) {
                    sc.left = left;
                    sc.right = right;
                }
                if (sc.left == 0 && sc.right == W - 1 && t.larger) {
                    // The columns beyond the screen would move and be filled too.
                } else {
                    TerminalShown q = s;
                    std::string bytes;
                    ApplyScroll(sc, video, t, q, bytes);
                    RenderRows(video, t, q, bytes);
                    if (bytes.size() < plainCost()) {
                        bestCost = bytes.size();
                        best = sc;
                        found = true;
                    }
                }
            }
            if (r == from) ++r;
        }
    }
    return found;
}

}  // namespace

void RenderFrame(const std::uint16_t* video, const RenderTarget& t, TerminalShown& s,
                 std::string& out) {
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
    Scroll sc;
    if (s.valid && BestScroll(video, t, s, sc)) ApplyScroll(sc, video, t, s, out);
    RenderRows(video, t, s, out);
    s.valid = true;
    int vis = t.cursorVisible ? 1 : 0;
    if (t.cursorVisible) AppendMove(s.column, s.row, t.cursorColumn, t.cursorRow, out);
    if (s.cursorVisible != vis) {
        out += vis ? "\x1b[?25h" : "\x1b[?25l";
        s.cursorVisible = vis;
    }
}

}  // namespace pc::detail
