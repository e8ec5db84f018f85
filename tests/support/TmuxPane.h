// A program in tmux at 80 x 25, for the tests of the terminal presenter: the pane's text and
// its cells with their attributes, compared with a headless snapshot of the same keys.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "machine/Cp437.h"

namespace calvotest::tmux {


inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

inline std::string Shell(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

inline bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

inline std::string RightTrimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Polls until `done` holds; false when it still does not after `limit`. A loaded machine can
// hold up the program, tmux and this test for long moments, so the checks wait for what they
// look for instead of for a fixed time.
template <class Condition>
inline bool Eventually(Condition done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    for (auto until = std::chrono::steady_clock::now() + limit;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The 25 rows of a pane capture, blanks at the ends of rows dropped.
inline std::vector<std::string> PaneRows(const std::string& capture) {
    std::vector<std::string> rows = calvotest::SplitLines(capture);
    rows.resize(25);
    for (auto& r : rows) r = RightTrimmed(r);
    return rows;
}

class Tmux {
public:
    explicit Tmux(const std::string& command) {
        socket_ = (dir_.path() / "sock").string();
        Tm("-f /dev/null new-session -d -x 80 -y 25 " + Quote(command) +
           " \\; set -g status off \\; set -g remain-on-exit on");
    }
    ~Tmux() { Tm("kill-server"); }
    std::string Tm(const std::string& args) {
        return Shell("LANG=C.UTF-8 tmux -u -S " + Quote(socket_) + " " + args + " 2>&1");
    }
    void Keys(const std::string& keys) { Tm("send-keys " + keys); }
    std::string Capture(bool attributes = false) { return Tm(std::string("capture-pane -p") + (attributes ? " -e" : "")); }
    bool WaitFor(const std::string& text) {
        return Eventually([&] { return Capture().find(text) != std::string::npos; });
    }
    // The pane holds exactly these rows: the program has drawn its last frame and tmux has
    // taken in all of it.
    bool WaitForRows(const std::vector<std::string>& rows) {
        return Eventually([&] { return PaneRows(Capture()) == rows; });
    }
    // The program has ended and tmux has taken in all it wrote: the alternate screen is off.
    bool WaitGivenBack() {
        return WaitDead() && Eventually([&] { return Tm("display -p '#{alternate_on}'") == "0\n"; });
    }
    bool WaitDead() {
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30); std::chrono::steady_clock::now() < until;) {
            // Dead and reaped: tmux knows the status or the signal. A tmux built with
            // utempter can miss the SIGCHLD of a pane that ends quickly (the program stays a
            // zombie): the signal is sent to the server again.
            std::string st = Tm("display -p '#{pane_dead}:#{pane_dead_status}#{pane_dead_signal}:#{pid}'");
            std::size_t last = st.rfind(':');
            if (st.rfind("1:", 0) == 0 && last > 2) return true;
            if (st.rfind("1::", 0) == 0 && last != std::string::npos) {
                int server = std::atoi(st.c_str() + last + 1);
                if (server > 0) kill(server, SIGCHLD);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    calvotest::TempDir dir_;
    std::string socket_;
};

// A cell of tmux's `capture-pane -p -e`: the glyph and the attributes as tmux encodes them
// again (its attribute state runs on from row to row).
struct TmuxCell {
    char32_t glyph = U' ';
    int fg = -1, bg = -1;  // -1: the terminal's default
    bool bold = false, underline = false, blink = false, reverse = false;
};

// The 25 x 80 cells of a capture; the cells after a row's last one tmux leaves out (blanks).
inline std::vector<std::vector<TmuxCell>> ParseCapture(const std::string& capture, std::vector<int>& given) {
    std::vector<std::vector<TmuxCell>> rows(25, std::vector<TmuxCell>(80));
    given.assign(25, 0);
    TmuxCell pen;
    int r = 0, c = 0;
    for (std::size_t i = 0; i < capture.size() && r < 25;) {
        if (capture[i] == '\n') {
            given[r] = c;
            ++r, c = 0, ++i;
            continue;
        }
        if (capture[i] == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
            std::size_t end = capture.find('m', i);
            std::vector<int> p;
            for (std::size_t k = i + 2; k <= end; ++k) {
                int v = 0;
                while (k < end && std::isdigit(static_cast<unsigned char>(capture[k]))) v = v * 10 + (capture[k++] - '0');
                p.push_back(v);
            }
            for (std::size_t k = 0; k < p.size(); ++k) {
                int v = p[k];
                if (v == 0) pen = TmuxCell{};
                else if (v == 1) pen.bold = true;
                else if (v == 22) pen.bold = false;
                else if (v == 4 || v == 24) pen.underline = v == 4;
                else if (v == 5 || v == 25) pen.blink = v == 5;
                else if (v == 7 || v == 27) pen.reverse = v == 7;
                else if (v >= 30 && v <= 37) pen.fg = v - 30;
                else if (v >= 90 && v <= 97) pen.fg = v - 90 + 8;
                else if (v == 39) pen.fg = -1;
                else if (v >= 40 && v <= 47) pen.bg = v - 40;
                else if (v >= 100 && v <= 107) pen.bg = v - 100 + 8;
                else if (v == 49) pen.bg = -1;
                else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
                    (v == 38 ? pen.fg : pen.bg) = p[k + 2];
                    k += 2;
                }
            }
            i = end + 1;
            continue;
        }
        long cp = pc::cp437::DecodeUtf8(capture, i);
        if (c < 80) {
            rows[r][c] = pen;
            rows[r][c].glyph = static_cast<char32_t>(cp < 0 ? U'?' : cp);
        }
        ++c;
    }
    return rows;
}

inline int AnsiOf(int dos) { return (dos & 2) | ((dos & 1) << 2) | ((dos & 4) >> 2); }

// Where the pane differs from the snapshot, cell for cell (empty when it does not): glyphs,
// and attributes as the terminal presenter shows them in colour (16 colours or more) or in
// monochrome. Blanks that tmux erased keep its default foreground, and blanks show neither
// foreground, bold nor blink, so those are not compared on blanks.
inline std::string PaneDifference(const std::string& capture, const calvotest::Snapshot& snap, bool mono) {
    std::vector<int> given;
    auto cells = ParseCapture(capture, given);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            std::uint8_t a = snap.attributes[r * 80 + c];
            char32_t want = snap.rows[r][c];
            if (want == 0) want = U' ';
            if (mono && (a & 0x77) == 0) want = U' ';
            const TmuxCell& got = cells[r][c];
            bool blank = want == U' ' || want == 0xA0;
            TmuxCell pen;
            if (mono) {
                pen.reverse = (a & 0x70) == 0x70;
                pen.underline = !pen.reverse && (a & 0x77) == 0x01;
                pen.bold = a & 8;
            } else {
                pen.fg = AnsiOf(a & 7) + ((a & 8) ? 8 : 0);
                pen.bg = AnsiOf((a >> 4) & 7);
            }
            pen.blink = a & 0x80;
            bool same = got.glyph == want && got.bg == pen.bg && got.reverse == pen.reverse &&
                        got.underline == pen.underline;
            if (c >= given[r]) same = blank;  // left out: a blank, of whatever attribute
            else if (!blank) same = same && got.fg == pen.fg && got.bold == pen.bold && got.blink == pen.blink;
            if (!same)
                return "cell " + std::to_string(c + 1) + "," + std::to_string(r + 1) + " attribute " +
                       std::to_string(a) + ": tmux shows fg " + std::to_string(got.fg) + " bg " +
                       std::to_string(got.bg) + (got.reverse ? " reverse" : "") + " glyph " +
                       std::to_string(static_cast<long>(got.glyph));
        }
    return {};
}

}  // namespace calvotest::tmux
