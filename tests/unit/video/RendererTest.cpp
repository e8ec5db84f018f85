// The terminal presenter's frames, read back through a small terminal emulator: whatever the
// changes, the emulated terminal must end up showing exactly the video memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "machine/Cp437.h"
#include "video/FrameRenderer.h"

namespace {

using pc::detail::RenderFrame;
using pc::detail::RenderTarget;
using pc::detail::TerminalShown;

struct Pen {
    int fg = 7, bg = 0;  // terminal colours; fg 8-15 for the bright codes 90-97
    bool bold = false, blink = false, underline = false, reverse = false;
    bool operator==(const Pen&) const = default;
};

// Understands what the renderer sends: CUP, CUF, CUB, CUU, CUD, CHA, VPA, CR, LF, RI, BS, SGR,
// EL, ECH, ED 2, REP, cursor on/off, scroll regions (DECSTBM) with left and right margins
// (DECLRMM, DECSLRM), SU, SD, UTF-8. A scroll of the whole screen, REP after anything but a
// glyph and a sequence the target does not allow are failures.
struct Emulator {
    char32_t glyph[25][80];
    Pen pen[25][80];
    Pen cur;
    bool bce = true;  // erased cells take the current background (else the default pen)
    int row = 0, col = 0;
    bool cursorOn = true;
    int top = 0, bottom = 24, left = 0, right = 79;  // scroll region and margins
    bool lrmm = false;
    bool repeatAllowed = true, scrollCommandsAllowed = true;
    char32_t last = 0;  // the glyph just written (REP repeats it); 0 after anything else

    Emulator() {
        for (auto& r : glyph)
            for (auto& g : r) g = U'?';
    }

    void Feed(const std::string& s) {
        std::size_t i = 0;
        while (i < s.size()) {
            unsigned char b = static_cast<unsigned char>(s[i]);
            char32_t written = last;
            last = 0;
            if (b == 0x1B) {
                ASSERT_LT(i + 1, s.size());
                if (s[i + 1] == 'M') {  // RI
                    if (row == top) {
                        ScrollInRegion(false);
                    } else {
                        ASSERT_GT(row, 0) << "RI on the top row";
                        --row;
                    }
                    i += 2;
                    continue;
                }
                ASSERT_EQ(s[i + 1], '[') << "only CSI sequences expected";
                std::size_t j = i + 2;
                bool priv = j < s.size() && s[j] == '?';
                if (priv) ++j;
                std::vector<int> params;
                int n = -1;
                while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';')) {
                    if (s[j] == ';') {
                        params.push_back(n < 0 ? 0 : n);
                        n = -1;
                    } else {
                        n = (n < 0 ? 0 : n * 10) + (s[j] - '0');
                    }
                    ++j;
                }
                params.push_back(n);
                ASSERT_LT(j, s.size());
                if (s[j] == 'b') {
                    ASSERT_TRUE(repeatAllowed) << "REP on a terminal without it";
                    ASSERT_NE(written, 0u) << "REP after something other than a glyph";
                    ASSERT_LT(written, 0x80u) << "REP of a glyph other than ASCII (tmux repeats none)";
                    for (int k = 0; k < (n < 0 ? 1 : n); ++k) Put(written);
                    i = j + 1;
                    continue;
                }
                Csi(s[j], priv, params);
                i = j + 1;
                continue;
            }
            if (b == '\r') {
                col = 0;
                ++i;
                continue;
            }
            if (b == '\b') {
                ASSERT_GT(col, 0) << "BS at the left edge";
                --col;
                ++i;
                continue;
            }
            if (b == '\n') {
                if (row == bottom) {
                    ScrollInRegion(true);
                } else {
                    ASSERT_LT(row, 24) << "LF on the last row";
                    ++row;
                }
                ++i;
                continue;
            }
            ASSERT_GE(b, 0x20) << "stray control byte";
            long cp = pc::cp437::DecodeUtf8(s, i);
            ASSERT_GE(cp, 0);
            Put(static_cast<char32_t>(cp));
            last = static_cast<char32_t>(cp);
        }
    }

    void Put(char32_t g) {
        if (col >= 80) {
            col = 0;
            ++row;
        }
        ASSERT_LT(row, 25);
        glyph[row][col] = g;
        pen[row][col] = cur;
        ++col;
    }

    // LF at the region's bottom, RI at its top: the region scrolls (the cursor inside its
    // margins); never the whole screen.
    void ScrollInRegion(bool up) {
        ASSERT_TRUE(top > 0 || bottom < 24 || lrmm) << "LF or RI would scroll the whole screen";
        ASSERT_TRUE(col >= left && col <= right) << "LF or RI outside the margins does not scroll";
        ScrollRegion(up);
    }

    void ScrollRegion(bool up) {
        for (int k = 0; k < bottom - top; ++k) {
            int r = up ? top + k : bottom - k, from = up ? r + 1 : r - 1;
            for (int c = left; c <= right; ++c) {
                glyph[r][c] = glyph[from][c];
                pen[r][c] = pen[from][c];
            }
        }
        for (int c = left; c <= right; ++c) Erase(up ? bottom : top, c);
    }

    void Erase(int r, int c) {
        glyph[r][c] = U' ';
        pen[r][c] = bce ? cur : Pen{};
    }

    void Csi(char fin, bool priv, const std::vector<int>& p) {
        auto arg = [&](std::size_t k, int def) { return k < p.size() && p[k] >= 0 ? p[k] : def; };
        if (priv) {
            if (arg(0, 0) == 69) {
                lrmm = fin == 'h';
                if (!lrmm) left = 0, right = 79;
                return;
            }
            ASSERT_EQ(arg(0, 0), 25);
            cursorOn = fin == 'h';
            return;
        }
        switch (fin) {
            case 'H':
                row = arg(0, 1) - 1;
                col = arg(1, 1) - 1;
                break;
            case 'C': col += arg(0, 1); break;
            case 'D': col -= arg(0, 1); break;
            case 'A': row -= arg(0, 1); break;
            case 'B': row += arg(0, 1); break;
            case 'G': col = arg(0, 1) - 1; break;
            case 'd': row = arg(0, 1) - 1; break;
            case 'r':
                top = arg(0, 1) - 1;
                bottom = arg(1, 25) - 1;
                ASSERT_LT(top, bottom);
                row = col = 0;
                break;
            case 's':
                ASSERT_TRUE(lrmm) << "CSI s is a margin setting only with DECLRMM";
                left = arg(0, 1) - 1;
                right = arg(1, 80) - 1;
                ASSERT_LT(left, right);
                row = col = 0;
                break;
            case 'S':
            case 'T':
                ASSERT_TRUE(scrollCommandsAllowed) << "SU or SD on a terminal without them";
                for (int n = 0; n < arg(0, 1); ++n) ScrollRegion(fin == 'S');
                break;
            case 'K':
                for (int c = col; c < 80; ++c) Erase(row, c);
                break;
            case 'X':
                for (int c = col; c < std::min(80, col + arg(0, 1)); ++c) Erase(row, c);
                break;
            case 'J':
                ASSERT_EQ(arg(0, 0), 2);
                for (int r = 0; r < 25; ++r)
                    for (int c = 0; c < 80; ++c) Erase(r, c);
                break;
            case 'm':
                for (std::size_t k = 0; k < p.size(); ++k) {
                    int v = p[k] < 0 ? 0 : p[k];
                    if (v == 0) cur = Pen{};
                    else if (v == 1) cur.bold = true;
                    else if (v == 22) cur.bold = false;
                    else if (v == 4) cur.underline = true;
                    else if (v == 24) cur.underline = false;
                    else if (v == 27) cur.reverse = false;
                    else if (v == 5) cur.blink = true;
                    else if (v == 25) cur.blink = false;
                    else if (v == 7) cur.reverse = true;
                    else if (v >= 30 && v <= 37) cur.fg = v - 30;
                    else if (v >= 90 && v <= 97) cur.fg = v - 90 + 8;
                    else if (v >= 40 && v <= 47) cur.bg = v - 40;
                    else ADD_FAILURE() << "unexpected SGR " << v;
                }
                break;
            default:
                ADD_FAILURE() << "unexpected CSI final " << fin;
        }
        ASSERT_GE(row, 0);
        ASSERT_GE(col, 0);
        ASSERT_LT(row, 25);
        ASSERT_LE(col, 80);
    }
};

Pen Expected(std::uint8_t attr, const RenderTarget& t) {
    Pen p;
    if (t.mono) {
        int fg = attr & 7, bg = (attr >> 4) & 7;
        p.reverse = bg == 7;
        p.underline = !p.reverse && fg == 1 && bg == 0;
        p.bold = attr & 8;
        p.blink = attr & 0x80;
        p.fg = 7;
        p.bg = 0;
        return p;
    }
    int fg = pc::detail::AnsiColour(attr & 7);
    if (t.colours >= 16) {
        p.fg = fg + ((attr & 8) ? 8 : 0);
    } else {
        p.fg = fg;
        p.bold = attr & 8;
    }
    p.bg = pc::detail::AnsiColour((attr >> 4) & 7);
    p.blink = attr & 0x80;
    return p;
}

void ExpectShows(const Emulator& e, const std::uint16_t* video, const RenderTarget& t) {
    int bad = 0;
    for (int r = 0; r < 25 && bad < 5; ++r)
        for (int c = 0; c < 80 && bad < 5; ++c) {
            auto ch = static_cast<std::uint8_t>(video[r * 80 + c]);
            auto attr = static_cast<std::uint8_t>(video[r * 80 + c] >> 8);
            char32_t want = pc::cp437::Glyph(ch);
            if (t.mono && (attr & 0x77) == 0) want = U' ';
            if (e.glyph[r][c] != want || !(e.pen[r][c] == Expected(attr, t))) {
                ADD_FAILURE() << "cell " << c + 1 << "," << r + 1 << " code " << int(ch) << " attr "
                              << std::hex << int(attr);
                ++bad;
            }
        }
}

TerminalShown FreshShown() {
    TerminalShown s;
    std::memset(&s, 0, sizeof s);
    s.valid = false;
    s.column = s.row = -1;
    s.cursorVisible = -1;
    s.sgr = -1;
    return s;
}

TEST(Renderer, ColoursSwapRedAndBlue) {
    const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int dos = 0; dos < 8; ++dos) EXPECT_EQ(pc::detail::AnsiColour(dos), ansi[dos]) << dos;
}

::testing::Message Describe(const RenderTarget& t) {
    return ::testing::Message() << "mono " << t.mono << " colours " << t.colours << " erase " << t.erase
                                << " larger " << t.larger << " margins " << t.margins << " repeat " << t.repeat
                                << " scroll commands " << t.scrollCommands;
}

// An emulated terminal that has what the target may use.
Emulator TerminalFor(const RenderTarget& t) {
    Emulator emu;
    emu.bce = t.erase;
    emu.repeatAllowed = t.repeat;
    emu.scrollCommandsAllowed = t.scrollCommands;
    return emu;
}

// Random screens and random edits, in colour with 8 and 16 colours and in monochrome, with and
// without REP, SU/SD and margins: after every frame the terminal shows the video memory cell
// for cell.
TEST(Renderer, FramesReproduceVideoMemory) {
    const RenderTarget targets[] = {
        {.colours = 16, .erase = true},
        {.colours = 8, .erase = true},
        {.colours = 16},
        {.mono = true, .colours = 16, .erase = true},
        {.colours = 16, .erase = true, .larger = true},
        {.colours = 16, .erase = true, .margins = true},
        {.colours = 256, .erase = true, .margins = true, .repeat = true, .scrollCommands = true},
        {.colours = 256, .erase = true, .repeat = true, .scrollCommands = true},
        {.mono = true, .colours = 0, .repeat = true},
    };
    for (const auto& base : targets) {
        SCOPED_TRACE(Describe(base));
        std::mt19937 rng(7);
        // Mostly a few attributes, as real screens have them (so that rewriting a gap is
        // often cheaper than jumping over it), now and then any attribute at all.
        const std::uint16_t palette[] = {0x1F00, 0x7100, 0x1E00, 0x0700};
        auto attr = [&]() -> std::uint16_t {
            return rng() % 8 ? palette[rng() % 4] : static_cast<std::uint16_t>(rng() & 0xFF00);
        };
        auto cell = [&]() { return static_cast<std::uint16_t>(attr() | (rng() % 4 ? 'a' + rng() % 3 : rng() & 0xFF)); };
        std::vector<std::uint16_t> video(2000);
        for (auto& v : video) v = cell();
        TerminalShown shown = FreshShown();
        Emulator emu = TerminalFor(base);
        for (int frame = 0; frame < 200; ++frame) {
            if (frame % 50 == 49) shown.valid = false;  // now and then a whole frame again
            RenderTarget t = base;
            t.cursorVisible = frame % 3 == 0;
            t.cursorColumn = static_cast<int>(rng() % 80);
            t.cursorRow = static_cast<int>(rng() % 25);
            std::string out;
            RenderFrame(video.data(), t, shown, out);
            emu.Feed(out);
            ExpectShows(emu, video.data(), t);
            EXPECT_EQ(emu.cursorOn, t.cursorVisible);
            if (t.cursorVisible) {
                EXPECT_EQ(emu.row, t.cursorRow);
                EXPECT_EQ(emu.col, t.cursorColumn);
            }
            if (HasFailure()) return;
            // Edits: runs of new cells, of new attributes only, or of blanks in one attribute
            // (long enough to reach the end of a row now and then).
            // Now and then a block of rows and columns moves one row, as a pane scrolls
            // (deleted or inserted line), with a new line coming in.
            if (frame % 4 == 1) {
                int top = static_cast<int>(rng() % 20), bottom = top + 2 + static_cast<int>(rng() % (23 - top));
                int left = rng() % 2 ? 0 : static_cast<int>(rng() % 40);
                int right = rng() % 2 ? 79 : left + 5 + static_cast<int>(rng() % (75 - left));
                bool up = rng() % 2;
                for (int k = 0; k < bottom - top; ++k) {
                    int r = up ? top + k : bottom - k, from = up ? r + 1 : r - 1;
                    for (int c = left; c <= right; ++c) video[r * 80 + c] = video[from * 80 + c];
                }
                for (int c = left; c <= right; ++c) video[(up ? bottom : top) * 80 + c] = cell();
            }
            int edits = static_cast<int>(rng() % 24);
            for (int k = 0; k < edits; ++k) {
                int at = static_cast<int>(rng() % 2000), len = static_cast<int>(rng() % 40) + 1;
                int kind = static_cast<int>(rng() % 4);
                if (kind == 3) kind = 2;  // blank runs twice as often: they take the erase paths
                std::uint16_t a = attr();
                bool zero = rng() % 2;
                for (int i = at; i < std::min(2000, at + len); ++i) {
                    if (kind == 0) video[i] = cell();
                    else if (kind == 1) video[i] = static_cast<std::uint16_t>((video[i] & 0xFF) | a);
                    else video[i] = static_cast<std::uint16_t>(a | (zero ? 0 : 0x20));
                }
            }
        }
    }
}

// Erased blanks leave the terminal's cursor where the run began: what follows must still land
// in its own cells, whether it is rewritten or jumped to.
TEST(Renderer, CellsAfterAnErasedRun) {
    for (int gap : {1, 2, 6}) {
        std::vector<std::uint16_t> video(2000, 0x1F78);
        TerminalShown shown = FreshShown();
        RenderTarget t;
        t.colours = 256;
        t.erase = true;
        Emulator emu;
        std::string out;
        RenderFrame(video.data(), t, shown, out);
        emu.Feed(out);
        for (int c = 10; c < 30; ++c) video[3 * 80 + c] = 0x1F20;  // 20 blanks, then unchanged cells
        video[3 * 80 + 30 + gap] = 0x1F5A;                         // and one changed cell
        out.clear();
        RenderFrame(video.data(), t, shown, out);
        emu.Feed(out);
        ExpectShows(emu, video.data(), t);
        if (HasFailure()) return;
    }
}

// On a terminal larger than the screen, the cells right of and below it keep the terminal's
// own background: blanks are never erased to the end of a row or of the display there, and
// the screen still comes out cell for cell.
TEST(Renderer, LargerTerminalIsNotColouredBeyondTheScreen) {
    std::vector<std::uint16_t> video(2000, 0x1F20);
    for (int c = 0; c < 30; ++c) video[c] = 0x7141;  // a bar, then blanks to the row's end
    TerminalShown shown = FreshShown();
    RenderTarget t;
    t.colours = 256;
    t.erase = true;
    t.larger = true;
    Emulator emu;
    std::string out;
    RenderFrame(video.data(), t, shown, out);
    for (int c = 40; c < 80; ++c) video[5 * 80 + c] = 0x3020;  // a row that now ends in other blanks
    std::string edit;
    RenderFrame(video.data(), t, shown, edit);
    for (const std::string& frame : {out, edit}) {
        EXPECT_EQ(frame.find("\x1b[2J"), std::string::npos);
        EXPECT_EQ(frame.find("\x1b[K"), std::string::npos);
    }
    emu.Feed(out);
    emu.Feed(edit);
    ExpectShows(emu, video.data(), t);
}

TEST(Renderer, NothingChangedSendsNothing) {
    std::vector<std::uint16_t> video(2000, 0x1F20);
    TerminalShown shown = FreshShown();
    RenderTarget t;
    std::string out;
    RenderFrame(video.data(), t, shown, out);
    out.clear();
    RenderFrame(video.data(), t, shown, out);
    EXPECT_EQ(out, "");
}

// A selection bar of 13 cells moves one row down: two short runs of attribute changes.
TEST(Renderer, HighlightMoveIsCheap) {
    std::vector<std::uint16_t> video(2000, 0x1F20);
    for (int r = 4; r < 23; ++r)
        for (int c = 2; c < 15; ++c) video[r * 80 + c] = static_cast<std::uint16_t>(0x1F00 | ('A' + r));
    for (int c = 2; c < 15; ++c) video[6 * 80 + c] = static_cast<std::uint16_t>((video[6 * 80 + c] & 0xFF) | 0x7100);
    TerminalShown shown = FreshShown();
    RenderTarget t;
    t.colours = 256;
    t.erase = true;
    std::string out;
    RenderFrame(video.data(), t, shown, out);
    for (int c = 2; c < 15; ++c) {
        video[6 * 80 + c] = static_cast<std::uint16_t>((video[6 * 80 + c] & 0xFF) | 0x1F00);
        video[7 * 80 + c] = static_cast<std::uint16_t>((video[7 * 80 + c] & 0xFF) | 0x7100);
    }
    out.clear();
    RenderFrame(video.data(), t, shown, out);
    EXPECT_LT(out.size(), 2u * 120u) << out;
    EXPECT_LE(out.size(), 2u * (13 + 20)) << "a row change should cost little more than its cells";
}

// Monochrome attributes from an unknown state start from a reset; from a known one they change
// what differs, by a reset or by switching off what goes off, whichever is shorter.
TEST(Renderer, MonochromeAttributes) {
    RenderTarget t;
    t.mono = true;
    struct Case {
        int from;  // an attribute, or -1: unknown
        std::uint8_t attr;
        const char* sgr;
    };
    const Case cases[] = {
        {-1, 0x07, "\x1b[m"},    {-1, 0x0F, "\x1b[0;1m"}, {-1, 0x70, "\x1b[0;7m"}, {-1, 0x01, "\x1b[0;4m"},
        {-1, 0x87, "\x1b[0;5m"}, {-1, 0x1F, "\x1b[0;1m"}, {0x0F, 0x07, "\x1b[m"},   {0x7F, 0x0F, "\x1b[27m"},
        {0x70, 0x01, "\x1b[0;4m"}, {0x87, 0x8F, "\x1b[1m"}, {0x8F, 0x0F, "\x1b[25m"}, {0x09, 0x0F, "\x1b[24m"},
        {0xF0, 0x70, "\x1b[25m"}, {0x70, 0x07, "\x1b[m"},   {0x0F, 0x1F, ""},
    };
    for (const auto& c : cases) {
        int from = -1;
        std::string ignored;
        if (c.from >= 0) pc::detail::AppendAttribute(-1, static_cast<std::uint8_t>(c.from), t, ignored, from);
        std::string out;
        int to = -1;
        pc::detail::AppendAttribute(from, c.attr, t, out, to);
        EXPECT_EQ(out, c.sgr) << std::hex << c.from << " to " << int(c.attr);
    }
}

}  // namespace

namespace {

// A screen of two panes side by side, with different text on every row, and the right pane's
// rows moved up by one with a new last line (its first line deleted).
struct PaneScroll {
    std::vector<std::uint16_t> before = std::vector<std::uint16_t>(2000, 0x1F20), after;
    PaneScroll() {
        for (int r = 4; r < 23; ++r)
            for (int c = 0; c < 80; ++c) before[r * 80 + c] = static_cast<std::uint16_t>(0x1F00 | ('A' + (r * 7 + c * 3) % 26));
        after = before;
        for (int r = 4; r < 22; ++r)
            for (int c = 17; c < 56; ++c) after[r * 80 + c] = before[(r + 1) * 80 + c];
        for (int c = 17; c < 56; ++c) after[22 * 80 + c] = 0x1F7A;
    }
    // The bytes of the scroll frame; the emulated terminal must show `after`.
    std::string Frame(const RenderTarget& t) {
        TerminalShown shown = FreshShown();
        Emulator emu = TerminalFor(t);
        std::string out;
        RenderFrame(before.data(), t, shown, out);
        emu.Feed(out);
        out.clear();
        RenderFrame(after.data(), t, shown, out);
        emu.Feed(out);
        ExpectShows(emu, after.data(), t);
        return out;
    }
};

}  // namespace

// A pane that scrolls is moved by the terminal where its margins allow a block narrower than
// the row (by SU, or by LF at the region's bottom where the terminal has no SU); elsewhere a
// scroll of whole rows would move the other pane too, and is not sent.
TEST(Renderer, PaneScrollIsLeftToTheTerminalWhereItCanBe) {
    PaneScroll p;
    for (bool commands : {true, false}) {
        RenderTarget t{.colours = 256, .erase = true, .scrollCommands = commands};
        std::string plain = p.Frame(t);
        EXPECT_EQ(plain.find("r\x1b["), std::string::npos) << "no scroll region";
        t.margins = true;
        std::string scrolled = p.Frame(t);
        EXPECT_NE(scrolled.find(commands ? "\x1b[?69h\x1b[18;56s\x1b[5;23r\x1b[S"
                                         : "\x1b[?69h\x1b[18;56s\x1b[5;23r\x1b[23;18H\n"),
                  std::string::npos);
        EXPECT_LT(scrolled.size() * 5, plain.size()) << scrolled.size() << " against " << plain.size();
    }
}

// Rows that move as a whole (the other columns equal from row to row) scroll as whole rows,
// on every terminal.
TEST(Renderer, WholeRowsScrollWithoutMargins) {
    PaneScroll p;
    for (auto* v : {&p.before, &p.after})
        for (int r = 4; r < 23; ++r)
            for (int c = 0; c < 80; ++c)
                if (c < 17 || c >= 56) (*v)[r * 80 + c] = 0x1FBA;
    for (bool commands : {true, false}) {
        RenderTarget t{.colours = 256, .erase = true, .scrollCommands = commands};
        std::string out = p.Frame(t);
        EXPECT_NE(out.find(commands ? "\x1b[5;23r\x1b[S\x1b[r" : "\x1b[5;23r\x1b[23H\n\x1b[r"), std::string::npos) << out;
        EXPECT_LT(out.size(), 200u);  // the scroll and the new row; rewriting the rows costs 700
        t.larger = true;  // whole rows would move what lies beyond the screen
        EXPECT_EQ(p.Frame(t).find("r\x1b["), std::string::npos);
    }
}

namespace {

// A screen laid out as the browser's: the directory pane (columns 1-16), the file pane (17-55)
// and the information pane (57-78) between borders, each pane with its highlight bar.
struct Panes {
    int dirTop = 0, dirBar = 0;    // first name shown, line of the bar (0-18)
    int fileTop = 0, fileBar = 0;
    bool quietInfo = false;        // the information pane and the directory pane hold nothing
};

std::vector<std::uint16_t> BrowserScreen(const Panes& p) {
    std::vector<std::uint16_t> v(2000, 0x1F20);
    auto put = [&](int r, int c, const std::string& text, std::uint16_t attr) {
        for (std::size_t i = 0; i < text.size(); ++i)
            v[r * 80 + c + static_cast<int>(i)] = static_cast<std::uint16_t>(attr | static_cast<unsigned char>(text[i]));
    };
    put(0, 0, "C:\\DWG", 0x1B00);
    for (int c = 0; c < 80; ++c) {
        v[80 + c] = v[3 * 80 + c] = v[23 * 80 + c] = 0x1FCD;
    }
    for (int r = 2; r < 23; ++r) {
        v[r * 80] = v[r * 80 + 79] = 0x1FBA;
        v[r * 80 + 56] = 0x1FB3;
    }
    put(24, 0, "[F1] Help  [Esc] Cancel", 0x7100);
    const char* info[19] = {"Matching Files", "Total", "   1000 Files", "   0 Bytes", nullptr, nullptr,
                            nullptr, nullptr, nullptr, "Selected for ACAD", "Path= C:DWG", nullptr,
                            "File= None"};
    char line[64];
    for (int k = 0; k < 19; ++k) {
        int r = 4 + k;
        if (!p.quietInfo) {
            std::snprintf(line, sizeof line, " DIR%03d         ", p.dirTop + k);
            put(r, 1, std::string(line, 16), k == p.dirBar ? 0x7100 : 0x1B00);
            if (info[k]) put(r, 58, info[k], 0x1F00);
        }
        char name[9] = {};
        for (int j = 0; j < 8; ++j) name[j] = static_cast<char>('A' + ((p.fileTop + k) * 7 + j * 13) % 26);
        std::snprintf(line, sizeof line, " %s DWG       0  12-31-26  1:05p ", name);
        put(r, 17, line, k == p.fileBar ? 0x7100 : 0x1F00);
    }
    return v;
}

int CountSgr(const std::string& s) {
    int n = 0;
    for (std::size_t at = s.find("\x1b["); at != std::string::npos; at = s.find("\x1b[", at + 2)) {
        std::size_t e = s.find_first_not_of("0123456789;", at + 2);
        if (e != std::string::npos && s[e] == 'm') ++n;
    }
    return n;
}

struct Terminal {
    const char* name;
    RenderTarget target;
};

// xterm as it answers; the same where nobody answers the question for margins (a bare
// pseudo terminal); tmux; the Linux console; a monochrome VT100.
const Terminal terminals[] = {
    {"xterm", {.colours = 256, .erase = true, .margins = true, .repeat = true, .scrollCommands = true}},
    {"xterm, unanswered", {.colours = 256, .erase = true, .repeat = true, .scrollCommands = true}},
    {"tmux", {.colours = 256, .erase = true, .scrollCommands = true}},
    {"linux", {.colours = 8, .erase = true}},
    {"vt100", {.mono = true, .colours = 0}},
};

// The frames of a sequence of browser screens, each checked on the emulated terminal.
std::vector<std::string> Frames(const RenderTarget& t, const std::vector<Panes>& screens) {
    TerminalShown shown = FreshShown();
    Emulator emu = TerminalFor(t);
    std::vector<std::string> frames;
    for (const Panes& p : screens) {
        std::vector<std::uint16_t> video = BrowserScreen(p);
        std::string out;
        RenderFrame(video.data(), t, shown, out);
        emu.Feed(out);
        ExpectShows(emu, video.data(), t);
        frames.push_back(out);
    }
    return frames;
}

}  // namespace

// The highlight bar moving over the file pane, on every terminal: after the first move each
// frame changes the attribute once (the row that keeps the attribute in use goes first) and
// writes little more than the two rows; REP writes the run of blanks where the terminal has it.
TEST(Renderer, HighlightMovesNeedOneAttributeChange) {
    for (bool down : {true, false}) {
        std::vector<Panes> screens;
        for (int k = 0; k < 8; ++k) screens.push_back({.fileBar = down ? 5 + k : 12 - k});
        for (const auto& term : terminals) {
            SCOPED_TRACE(::testing::Message() << term.name << (down ? " down" : " up"));
            std::vector<std::string> frames = Frames(term.target, screens);
            for (std::size_t k = 2; k < frames.size(); ++k) {
                EXPECT_EQ(CountSgr(frames[k]), 1) << k;
                std::size_t rows = 2 * (term.target.repeat ? 39 - 2 : 39);
                EXPECT_LE(frames[k].size(), rows + 7 + 7 + (term.target.colours < 16 ? 11 : 8)) << k;
            }
        }
    }
}

// A pane that scrolls by one line (the bar on its last line and Down, on its first and Up),
// the file pane and the directory pane, on every terminal: the terminal shows every frame
// exactly; with margins only the pane's block moves; without them, rows move as a whole only
// where repainting what moved in the other panes is cheaper than rewriting the pane.
TEST(Renderer, PaneScrollsOnEveryTerminal) {
    struct Case {
        const char* name;
        std::vector<Panes> screens;
        bool busy;  // the other panes differ from row to row
    };
    std::vector<Case> cases = {{"file pane up", {}, true},
                               {"file pane down", {}, true},
                               {"directory pane up", {}, true},
                               {"directory pane down", {}, true},
                               {"file pane up, other panes quiet", {}, false}};
    for (int k = 0; k < 5; ++k) {
        cases[0].screens.push_back({.fileTop = k, .fileBar = 18});
        cases[1].screens.push_back({.fileTop = 5 - k, .fileBar = 0});
        cases[2].screens.push_back({.dirTop = k, .dirBar = 18});
        cases[3].screens.push_back({.dirTop = 5 - k, .dirBar = 0});
        cases[4].screens.push_back({.fileTop = k, .fileBar = 18, .quietInfo = true});
    }
    for (const auto& c : cases) {
        for (const auto& term : terminals) {
            SCOPED_TRACE(::testing::Message() << c.name << " on " << term.name);
            std::vector<std::string> frames = Frames(term.target, c.screens);
            if (HasFailure()) return;
            for (std::size_t k = 1; k < frames.size(); ++k) {
                const std::string& f = frames[k];
                bool region = f.find("r\x1b[") != std::string::npos;
                if (term.target.margins && c.busy) {
                    // Within the pane's columns, only those that change move.
                    EXPECT_NE(f.find("\x1b[?69h"), std::string::npos) << k;
                    EXPECT_LT(f.size(), 100u) << k;
                } else if (!c.busy) {
                    // Whole rows scroll, and little more than the bar and the new line is written.
                    EXPECT_TRUE(region) << k;
                    EXPECT_LT(f.size(), 150u) << k;
                } else {
                    EXPECT_FALSE(region) << k;
                }
            }
        }
    }
}
