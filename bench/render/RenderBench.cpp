// Bytes that one frame costs on the terminal: a browser-like screen drawn in full, a
// selection bar of 13 cells moved one row, a box opened over the screen, and a full screen
// of new text. Each frame is rendered by the terminal presenter's renderer and, as the
// reference, by ncurses (newterm on a file, xterm-256color) from the same video memory.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <curses.h>

#include "machine/Cp437.h"
#include "video/FrameRenderer.h"

namespace {

using Screen = std::vector<std::uint16_t>;

// Column and row count from 1, so column 57 of row 3 is index 2 * 80 + 56 = 216. Text past column
// 80 is cut off, but the row is not checked.
void Put(Screen& s, int col, int row, const std::string& text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) <= 80; ++i)
        s[(row - 1) * 80 + col - 1 + i] = static_cast<std::uint16_t>(attr << 8 | static_cast<unsigned char>(text[i]));
}

// Swaps the attribute in the high byte and keeps the character: 0x1F41 painted with 0x71 becomes
// 0x7141. Nothing is clipped, so the caller keeps the run inside the screen.
void Paint(Screen& s, int col, int row, int count, std::uint8_t attr) {
    for (int i = 0; i < count; ++i) {
        auto& c = s[(row - 1) * 80 + col - 1 + i];
        c = static_cast<std::uint16_t>((c & 0xFF) | attr << 8);
    }
}

Screen Browser() {
    Screen s(2000, 0x1F20);
    Put(s, 1, 1, " CALVORINE  C:\\ACAD\\DRAWINGS\\*.*", 0x1B);
    for (int r = 3; r <= 23; ++r) {
        Put(s, 2, r, "\xba", 0x1F);
        Put(s, 17, r, "\xba", 0x1F);
        Put(s, 57, r, "\xba", 0x1F);
    }
    for (int r = 5; r <= 23; ++r) {
        // Two-digit rows give 14 characters, columns 3 to 16, which just stops short of the border
        // in column 17.
        Put(s, 3, r, "SUBDIR" + std::to_string(r) + "      ", 0x1F);
        Put(s, 18, r, "HOUSE" + std::to_string(r) + ".DWG    12345  12-31-26  7:55p", 0x1F);
    }
    Put(s, 1, 25, " F1 Help  Tab Panes  Enter Select  Esc Exit ", 0x70);
    // The bar starts on row 7, columns 3 to 15; main moves it from exactly there.
    Paint(s, 3, 7, 13, 0x71);
    return s;
}

// ncurses as the reference: draws the video memory through curscr/newscr and counts bytes.
struct Curses {
    FILE* out = nullptr;
    SCREEN* screen = nullptr;
    long last = 0;
    // When newterm fails, screen stays null and Frame returns -1, which the table prints with "-"
    // as the ratio.
    Curses() {
        std::setlocale(LC_ALL, "C.UTF-8");
        out = std::tmpfile();
        FILE* in = std::fopen("/dev/null", "r");
        screen = newterm("xterm-256color", out, in);
        if (!screen) return;
        set_term(screen);
        start_color();
        // Pair 0 is reserved by curses, so numbering starts at 1: attribute 0x1F uses pair 1 * 16
        // + 15 + 1 = 32.
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 16; ++fg) init_pair(static_cast<short>(bg * 16 + fg + 1), static_cast<short>(Ansi(fg)), static_cast<short>(Ansi(bg)));
        curs_set(0);
        refresh();
        // Drops the start-up bytes from the count, so that the first frame is not charged for
        // them.
        Count();
    }
    // endwin still writes to the terminal's file, so out may only be closed after it.
    ~Curses() {
        if (screen) {
            endwin();
            delscreen(screen);
        }
        if (out) std::fclose(out);
    }
    static int Ansi(int dos) { return pc::detail::AnsiColour(dos & 7) + (dos & 8); }
    long Count() {
        std::fflush(out);
        long now = std::ftell(out);
        long d = now - last;
        last = now;
        return d;
    }
    // Sets all 2000 cells every time; refresh then sends only what differs from the screen curses
    // last showed.
    long Frame(const Screen& s) {
        if (!screen) return -1;
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                std::uint16_t v = s[r * 80 + c];
                int attr = v >> 8;
                wchar_t wc[2] = {static_cast<wchar_t>(pc::cp437::Glyph(v & 0xFF)), 0};
                cchar_t cc;
                attr_t a = (attr & 0x80) ? A_BLINK : A_NORMAL;
                // Bit 7 went into A_BLINK, so the background has three bits: 0x71 gives pair 7 *
                // 16 + 1 + 1 = 114.
                setcchar(&cc, wc, a, static_cast<short>(((attr >> 4) & 7) * 16 + (attr & 15) + 1), nullptr);
                if (r == 24 && c == 79) {
                    mvins_wch(r, c, &cc);  // the last cell without scrolling
                } else {
                    mvadd_wch(r, c, &cc);
                }
            }
        refresh();
        return Count();
    }
};

// shown lives as long as the object and goes into every RenderFrame call, while out is new for
// each frame, so its size is that frame's cost alone.
struct Ours {
    pc::detail::TerminalShown shown{};
    pc::detail::RenderTarget target;
    Ours() {
        std::memset(&shown, 0, sizeof shown);
        shown.column = shown.row = -1;
        shown.cursorVisible = -1;
        shown.sgr = -1;
        target.colours = 256;
        target.erase = true;  // as xterm and tmux erase
    }
    long Frame(const Screen& s) {
        std::string out;
        pc::detail::RenderFrame(s.data(), target, shown, out);
        return static_cast<long>(out.size());
    }
};

}  // namespace

int main() {
    Ours ours;
    Curses curses;
    struct Row {
        const char* name;
        long ours, curses;
    };
    std::vector<Row> rows;
    Screen s = Browser();
    // Both renderers carry their state on from frame to frame, so each row's cost depends on the
    // frame before it and the order of these calls matters.
    rows.push_back({"full screen, first frame", ours.Frame(s), curses.Frame(s)});
    Screen moved = s;
    Paint(moved, 3, 7, 13, 0x1F);
    Paint(moved, 3, 8, 13, 0x71);
    rows.push_back({"bar of 13 cells one row down (2 rows)", ours.Frame(moved), curses.Frame(moved)});
    Screen back = moved;
    Paint(back, 3, 8, 13, 0x1F);
    Paint(back, 3, 7, 13, 0x71);
    rows.push_back({"bar back up (2 rows)", ours.Frame(back), curses.Frame(back)});
    Screen one = back;
    Paint(one, 3, 7, 13, 0x1F);
    rows.push_back({"one 13-cell row, bar painted away", ours.Frame(one), curses.Frame(one)});
    Screen box = one;
    for (int r = 10; r <= 13; ++r) Put(box, 21, r, std::string(30, ' '), 0x71);
    Put(box, 23, 11, "Delete HOUSE7.DWG?", 0x71);
    // The shadow changes attributes only, so the text under it on row 14 stays.
    Paint(box, 22, 14, 30, 0x08);
    rows.push_back({"box 30 x 4 with shadow opened", ours.Frame(box), curses.Frame(box)});
    rows.push_back({"box closed", ours.Frame(one), curses.Frame(one)});
    Screen text(2000);
    // Steps of 7 through 26 letters (a, h, o, v, c) never put equal characters side by side, so
    // there are no runs to shorten.
    for (int i = 0; i < 2000; ++i) text[i] = static_cast<std::uint16_t>(0x0700 | ('a' + (i * 7) % 26));
    rows.push_back({"full screen of new text", ours.Frame(text), curses.Frame(text)});
    rows.push_back({"nothing changed", ours.Frame(text), curses.Frame(text)});

    std::printf("%-40s %10s %10s %7s\n", "frame", "ours", "ncurses", "ratio");
    for (const auto& r : rows)
        std::printf("%-40s %10ld %10ld %7s\n", r.name, r.ours, r.curses,
                    r.curses > 0 ? std::to_string(static_cast<double>(r.ours) / r.curses).substr(0, 5).c_str() : "-");
    // Index 3 is the frame with the bar painted away; a row inserted before it would change what
    // the exit status tests.
    long oneRow = rows[3].ours;
    std::printf("\none-row change: %ld bytes (target: under 120)\n", oneRow);
    return oneRow < 120 ? 0 : 1;
}
