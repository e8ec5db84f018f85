// The terminal presenter: the terminal's description from terminfo, raw modes, the alternate
// screen, frames drawn from video memory as differences against what the terminal last
// received (kept in the shared state, so a parent and its child draw on from each other's
// last frame), and key bytes read and decoded into the BIOS buffer.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <curses.h>
#include <term.h>

#include "Internal.h"
#include "keyboard/KeyCodes.h"
#include "keyboard/KeyDecoder.h"
#include "video/FrameRenderer.h"
#include "video/ScreenInternal.h"

namespace pc::detail::term {
namespace {

int g_fd = -1;               // the terminal, for reading and writing
bool g_terminfo = false;
std::string g_enter, g_leave;  // alternate screen on / off
std::string g_styleSet, g_styleReset;  // cursor style (terminfo Ss / Se), when the terminal has it
bool g_bce = false;  // erasing fills with the current background
keys::KeyDecoder g_decoder;
bool g_decoderReady = false;
bool g_small = false;        // the notice for a too small terminal is up
volatile sig_atomic_t g_resized = 0;
int g_lastCols = -1, g_lastRows = -1;
std::chrono::steady_clock::time_point g_lastByte{};

// Written from a signal handler: prepared beforehand.
char g_restoreSeq[128];
std::size_t g_restoreLen = 0;
bool g_ownerHere = false;

constexpr int EscDelayMs = 60;

std::string Cap(const char* name) {
    if (!g_terminfo) return {};
    char* s = tigetstr(const_cast<char*>(name));
    if (!s || s == reinterpret_cast<char*>(-1)) return {};
    return s;
}

void WriteAll(const char* data, std::size_t len) {
    while (len > 0 && g_fd >= 0) {
        ssize_t n = ::write(g_fd, data, len);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        data += n;
        len -= static_cast<std::size_t>(n);
    }
}
void WriteAll(const std::string& s) { WriteAll(s.data(), s.size()); }

void OpenTerminal() {
    if (g_fd >= 0) return;
    g_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (g_fd < 0) g_fd = dup(STDIN_FILENO);
}

void PrepareDecoder() {
    if (g_decoderReady) return;
    g_decoderReady = true;
    struct {
        const char* cap;
        std::uint16_t entry;
    } const named[] = {
        {"kcuu1", keys::Extended(keys::scan::Up)},     {"kcud1", keys::Extended(keys::scan::Down)},
        {"kcub1", keys::Extended(keys::scan::Left)},   {"kcuf1", keys::Extended(keys::scan::Right)},
        {"khome", keys::Extended(keys::scan::Home)},   {"kend", keys::Extended(keys::scan::End)},
        {"kpp", keys::Extended(keys::scan::PgUp)},     {"knp", keys::Extended(keys::scan::PgDn)},
        {"kich1", keys::Extended(keys::scan::Ins)},    {"kdch1", keys::Extended(keys::scan::Del)},
        {"kcbt", keys::Extended(keys::scan::Tab)},     {"kf1", keys::Extended(59)},
        {"kf2", keys::Extended(60)}, {"kf3", keys::Extended(61)}, {"kf4", keys::Extended(62)},
        {"kf5", keys::Extended(63)}, {"kf6", keys::Extended(64)}, {"kf7", keys::Extended(65)},
        {"kf8", keys::Extended(66)}, {"kf9", keys::Extended(67)}, {"kf10", keys::Extended(68)},
    };
    for (const auto& n : named) {
        std::string seq = Cap(n.cap);
        if (!seq.empty()) g_decoder.AddSequence(seq, n.entry);
    }
}

void PrepareRestore() {
    std::string seq = "\x1b[0m\x1b[?25h" + g_styleReset + g_leave;
    g_restoreLen = std::min(seq.size(), sizeof g_restoreSeq);
    std::memcpy(g_restoreSeq, seq.data(), g_restoreLen);
}

void SetRaw() {
    auto& s = State();
    if (g_fd < 0 || !s.haveSavedTermios) return;
    struct termios t = s.savedTermios;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(g_fd, TCSANOW, &t);
}

void OnSignal(int sig) {
    auto& s = State();
    if (g_ownerHere && s.termActive) {
        if (g_restoreLen) {
            ssize_t ignored = ::write(g_fd, g_restoreSeq, g_restoreLen);
            (void)ignored;
        }
        if (s.haveSavedTermios) tcsetattr(g_fd, TCSANOW, &s.savedTermios);
        s.termActive = false;
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

void OnResize(int) { g_resized = 1; }

bool Size(int& cols, int& rows) {
    struct winsize ws{};
    if (g_fd < 0 || ioctl(g_fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) {
        cols = 80;
        rows = 25;
        return false;
    }
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

void ForgetShown() {
    auto& sh = State().shown;
    sh.valid = false;
    sh.column = sh.row = -1;
    sh.cursorVisible = -1;
    sh.cursorStyle = 0;
    sh.sgr = -1;
}

// The notice for a too small terminal, broken between words over as many rows as it needs
// (and the terminal has), each row placed on its own so that nothing scrolls.
std::string WrapNotice(const std::string& text, int cols, int rows) {
    std::string out, line;
    int row = 0;
    auto flush = [&] {
        if (row < rows) {
            out += "\x1b[" + std::to_string(row + 1) + "H" + line;
            ++row;
        }
        line.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t sp = text.find(' ', i);
        std::string word = text.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
        i = sp == std::string::npos ? text.size() : sp + 1;
        while (static_cast<int>(word.size()) > cols) {  // a word wider than the terminal
            if (!line.empty()) flush();
            line = word.substr(0, static_cast<std::size_t>(cols));
            word.erase(0, static_cast<std::size_t>(cols));
            flush();
        }
        if (word.empty()) continue;
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > cols) flush();
        if (!line.empty()) line += ' ';
        line += word;
    }
    if (!line.empty()) flush();
    return out;
}

void PushDecoded(const std::vector<std::uint16_t>& entries) {
    for (auto e : entries) KeyBufferPush(e);
}

}  // namespace

int ProbeColours() {
    int err = 0;
    if (!g_terminfo && setupterm(nullptr, STDOUT_FILENO, &err) == OK) g_terminfo = true;
    if (!g_terminfo) {
        // No description: an ANSI terminal with eight colours is the safe guess.
        g_enter = "\x1b[?1049h";
        g_leave = "\x1b[?1049l";
        return 8;
    }
    g_enter = Cap("smcup");
    g_leave = Cap("rmcup");
    g_bce = tigetflag(const_cast<char*>("bce")) > 0;
    // tmux erases in the current background although its description does not say so.
    if (const char* term = std::getenv("TERM"); term && std::strncmp(term, "tmux", 4) == 0) g_bce = true;
    g_styleSet = Cap("Ss");
    g_styleReset = Cap("Se");
    if (g_styleSet.empty()) g_styleReset.clear();
    int colours = tigetnum(const_cast<char*>("colors"));
    return colours < 0 ? 0 : colours;
}

bool Owner() { return g_ownerHere; }

void Setup() {
    auto& s = State();
    OpenTerminal();
    PrepareDecoder();
    if (g_fd >= 0 && tcgetattr(g_fd, &s.savedTermios) == 0) s.haveSavedTermios = true;
    PrepareRestore();
    s.termActive = true;
    s.termOwnerPid = getpid();
    g_ownerHere = true;
    SetRaw();
    WriteAll(g_enter + "\x1b[0m\x1b[H\x1b[2J");
    ForgetShown();
    g_small = false;
}

void Attach() {
    OpenTerminal();
    PrepareDecoder();
    SetRaw();
}

void Restore() {
    auto& s = State();
    if (!g_ownerHere || !s.termActive) return;
    WriteAll(g_restoreSeq, g_restoreLen);
    if (s.haveSavedTermios) tcsetattr(g_fd, TCSANOW, &s.savedTermios);
    s.termActive = false;
    if (!Outermost()) s.screenTaken = false;
    g_ownerHere = false;
}

void Cooked() {
    auto& s = State();
    if (g_fd >= 0 && s.haveSavedTermios) tcsetattr(g_fd, TCSANOW, &s.savedTermios);
    g_decoder.Clear();
}

void Raw() { SetRaw(); }

void Invalidate() {
    ForgetShown();
    WriteAll("\x1b[0m\x1b[H\x1b[2J");
}

void Present() {
    auto& s = State();
    if (!s.termActive || g_fd < 0) return;
    int cols, rows;
    Size(cols, rows);
    if (g_resized || cols != g_lastCols || rows != g_lastRows) {
        g_resized = 0;
        if (g_lastCols >= 0) Invalidate();  // the terminal may have moved what it showed
        g_lastCols = cols;
        g_lastRows = rows;
        g_small = false;
    }
    if (cols < 80 || rows < 25) {
        if (!g_small) {
            std::string notice = "The screen needs a terminal of at least 80 x 25; this one is " +
                                 std::to_string(cols) + " x " + std::to_string(rows) + ".";
            ForgetShown();
            WriteAll("\x1b[0m\x1b[H\x1b[2J" + WrapNotice(notice, cols, rows));
            g_small = true;
        }
        return;
    }
    RenderTarget t;
    t.colours = s.termColours;
    t.mono = s.videoMode == 7 || s.termColours < 8;
    t.erase = g_bce;
    t.larger = cols > 80 || rows > 25;
    t.cursorVisible = !(s.cursorStart & 0x20);
    t.cursorColumn = s.cursorColumn;
    t.cursorRow = s.cursorRow;
    std::string out;
    RenderFrame(s.video, t, s.shown, out);
    // The cursor's shape: a block when it covers more than the cell's lower lines (the BIOS
    // shape 0-7 of an insert cursor), else an underline as the PC shows it by default.
    if (t.cursorVisible && !g_styleSet.empty()) {
        int cellLines = s.videoMode == 7 ? 14 : 8;
        int style = (s.cursorEnd >= s.cursorStart && s.cursorEnd - s.cursorStart + 1 > cellLines / 2) ? 2 : 4;
        if (style != s.shown.cursorStyle) {
            char* seq = tparm(g_styleSet.data(), style, 0, 0, 0, 0, 0, 0, 0, 0);
            if (seq) out += seq;
            s.shown.cursorStyle = style;
        }
    }
    if (!out.empty()) WriteAll(out);
}

void Poll(int timeoutMs) {
    if (g_fd < 0) {
        // No terminal to read: nothing will ever come.
        if (timeoutMs < 0) {
            ShutdownScreen();
            std::_Exit(1);
        }
        return;
    }
    std::vector<std::uint16_t> keys;
    for (;;) {
        int wait = timeoutMs;
        auto now = std::chrono::steady_clock::now();
        if (g_decoder.Pending()) {
            int since = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(now - g_lastByte).count());
            int left = EscDelayMs - since;
            if (left <= 0) {
                g_decoder.Timeout(keys);
                PushDecoded(keys);
                return;
            }
            wait = timeoutMs < 0 ? left : std::min(left, timeoutMs);
        }
        struct pollfd p{g_fd, POLLIN, 0};
        int r = ::poll(&p, 1, wait);
        if (r < 0) {
            if (errno == EINTR) {
                if (g_resized) return;
                continue;
            }
            return;
        }
        if (r == 0) {
            if (g_decoder.Pending()) continue;  // the delay check above decides
            return;
        }
        char buf[512];
        ssize_t n = ::read(g_fd, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // The terminal went away.
            ShutdownScreen();
            std::_Exit(129);
        }
        g_lastByte = std::chrono::steady_clock::now();
        g_decoder.Feed(std::string_view(buf, static_cast<std::size_t>(n)), keys);
        PushDecoded(keys);
        keys.clear();
        if (!g_decoder.Pending()) return;
        if (timeoutMs == 0) return;  // a later poll resolves the rest
    }
}

void InstallSignalRestore() {
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGQUIT, &sa, nullptr);  // Ctrl-\ while a child outside the layer has the terminal
    struct sigaction wa{};
    wa.sa_handler = OnResize;
    sigemptyset(&wa.sa_mask);
    sigaction(SIGWINCH, &wa, nullptr);
}

}  // namespace pc::detail::term
