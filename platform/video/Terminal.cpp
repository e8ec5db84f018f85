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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Internal.h"
#include "keyboard/KeyCodes.h"
#include "keyboard/KeyDecoder.h"
#include "video/FrameRenderer.h"
#include "video/ScreenInternal.h"
#include "video/Terminfo.h"

namespace pc::detail::term {
namespace {

int g_fd = -1;               // the terminal, for reading and writing
std::vector<std::pair<std::string, std::uint16_t>> g_keySequences;  // from the description
std::string g_smcup, g_rmcup;  // alternate screen on / off
std::string g_styleSet, g_styleReset;  // cursor style (terminfo Ss / Se), when the terminal has it
bool g_bce = false;  // erasing fills with the current background
bool g_repeat = false;  // REP repeats the last glyph (terminfo rep)
bool g_scrollCommands = false;  // SU and SD scroll the region (terminfo indn and rin)
keys::KeyDecoder g_decoder;
bool g_decoderReady = false;
bool g_small = false;        // the notice for a too small terminal is up
volatile sig_atomic_t g_resized = 0;
int g_lastCols = -1, g_lastRows = -1;
std::chrono::steady_clock::time_point g_lastByte{};

bool g_ownerHere = false;
bool g_canAddress = true;  // the description can place the cursor (or there is none: a guess)

// Written from signal handlers: prepared beforehand. Giving the terminal back is g_giveBack,
// the pop of the key reports when they are on, then g_leave; taking it again is g_take, then
// their push.
struct Prepared {
    char data[96];
    std::size_t len = 0;
    void Set(const std::string& s) {
        len = std::min(s.size(), sizeof data);
        std::memcpy(data, s.data(), len);
    }
};
Prepared g_giveBack, g_leave, g_take;
constexpr char PushKeyReports[] = "\x1b[>1u";  // progressive keyboard enhancement: disambiguate
constexpr char PopKeyReports[] = "\x1b[<u";
// Asked once a run: does the terminal report keys unambiguously, does it know left and right
// margins (DECRQM of mode 69)? The primary device attributes after them are answered by
// every terminal, so their answer comes last (see ReadArrivedAnswers).
constexpr char AskTerminal[] = "\x1b[?u\x1b[?69$p\x1b[c";
struct termios g_rawModes{};
bool g_haveRawModes = false;
volatile sig_atomic_t g_inFront = 0;  // this process set raw mode and runs no child
volatile sig_atomic_t g_redraw = 0;   // the terminal was taken again: draw everything
std::chrono::steady_clock::time_point g_askedAt{};

constexpr int DefaultEscDelayMs = 20;
int g_escDelayMs = DefaultEscDelayMs;

// CALVO_ESCDELAY: milliseconds that a lone ESC waits for the rest of a key's sequence.
int EscDelaySetting() {
    const char* v = std::getenv("CALVO_ESCDELAY");
    if (!v || !*v) return DefaultEscDelayMs;
    char* end = nullptr;
    long ms = std::strtol(v, &end, 10);
    if (*end || ms < 0 || ms > 10000) return DefaultEscDelayMs;
    return static_cast<int>(ms);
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
void WriteAll(const Prepared& p) { WriteAll(p.data, p.len); }  // async-signal-safe

void OpenTerminal() {
    if (g_fd >= 0) return;
    g_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (g_fd < 0) g_fd = dup(STDIN_FILENO);
}

void PrepareDecoder() {
    if (g_decoderReady) return;
    g_decoderReady = true;
    for (auto& [seq, entry] : g_keySequences) g_decoder.AddSequence(std::move(seq), entry);
    g_keySequences.clear();
}

// The key strings of the description, kept until the decoder takes them.
void KeepKeySequences(const terminfo::Entry& e) {
    namespace c = terminfo::cap;
    using keys::Extended;
    namespace scan = keys::scan;
    struct {
        int cap;
        std::uint16_t entry;
    } const named[] = {
        {c::KeyUp, Extended(scan::Up)},       {c::KeyDown, Extended(scan::Down)},
        {c::KeyLeft, Extended(scan::Left)},   {c::KeyRight, Extended(scan::Right)},
        {c::KeyHome, Extended(scan::Home)},   {c::KeyEnd, Extended(scan::End)},
        {c::KeyPpage, Extended(scan::PgUp)},  {c::KeyNpage, Extended(scan::PgDn)},
        {c::KeyIc, Extended(scan::Ins)},      {c::KeyDc, Extended(scan::Del)},
        {c::KeyBtab, Extended(scan::Tab)},    {c::KeyF1, Extended(scan::F1)},
        {c::KeyF10, Extended(scan::F10)},
    };
    g_keySequences.clear();
    for (const auto& n : named)
        if (std::string seq = e.String(n.cap); !seq.empty()) g_keySequences.emplace_back(seq, n.entry);
    for (int f = 2; f <= 9; ++f)  // kf2 ... kf9 stand together in the standard order
        if (std::string seq = e.String(c::KeyF2 + f - 2); !seq.empty())
            g_keySequences.emplace_back(seq, Extended(static_cast<std::uint8_t>(scan::F1 + f - 1)));
}

// The sequences that give the terminal back and take it again. xterm's metaSendsEscape
// (mode 1036) is saved and turned on, so that Alt arrives as an ESC prefix and not as an
// eighth bit that makes letters of it; its saved value comes back with the screen.
void PrepareSequences() {
    g_giveBack.Set("\x1b[m\x1b[?25h" + g_styleReset);
    g_leave.Set(g_rmcup + "\x1b[?1036r");
    g_take.Set("\x1b[?1036s\x1b[?1036h" + g_smcup);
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
    g_rawModes = t;
    g_haveRawModes = true;
    tcsetattr(g_fd, TCSANOW, &t);
    g_inFront = 1;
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
    terminfo::Entry e;
    const char* term = std::getenv("TERM");
    g_canAddress = term && *term && std::strcmp(term, "dumb") != 0;
    if (!terminfo::Load(term, e)) {
        // No description: an ANSI terminal with eight colours is the safe guess.
        g_smcup = "\x1b[?1049h";
        g_rmcup = "\x1b[?1049l";
        return 8;
    }
    namespace c = terminfo::cap;
    if (e.String(c::CursorAddress).empty()) g_canAddress = false;
    g_smcup = e.String(c::EnterCaMode);
    g_rmcup = e.String(c::ExitCaMode);
    g_bce = e.Flag(c::BackColorErase);
    g_repeat = !e.String(c::RepeatChar).empty();
    g_scrollCommands = !e.String(c::ParmIndex).empty() && !e.String(c::ParmRindex).empty();
    // tmux erases in the current background although its description does not say so.
    // (terminfo::Load refuses a null TERM, so term is set here.)
    if (std::strncmp(term, "tmux", 4) == 0) g_bce = true;  // NOLINT(clang-analyzer-core.NonNullParamChecker)
    // The cursor style (DECSCUSR) where the description names one (Ss; Se puts it back).
    g_styleSet = e.Extended("Ss");
    g_styleReset = g_styleSet.empty() ? std::string() : e.Extended("Se");
    KeepKeySequences(e);
    int colours = e.Number(c::MaxColors);
    return colours < 0 ? 0 : colours;
}

bool Owner() { return g_ownerHere; }

// Async-signal-safe: only write, tcsetattr and plain stores.
void GiveBackNow() {
    auto& s = State();
    if (g_fd < 0 || s.termGivenBack) return;
    WriteAll(g_giveBack);
    if (s.keyReports) WriteAll(PopKeyReports, sizeof PopKeyReports - 1);
    WriteAll(g_leave);
    if (s.haveSavedTermios) tcsetattr(g_fd, TCSANOW, &s.savedTermios);
    s.termGivenBack = true;
    g_inFront = 0;
}

void TakeAgainNow() {
    auto& s = State();
    if (g_fd < 0 || !s.termGivenBack) return;
    if (g_haveRawModes) tcsetattr(g_fd, TCSANOW, &g_rawModes);
    WriteAll(g_take);
    if (s.keyReports) WriteAll(PushKeyReports, sizeof PushKeyReports - 1);
    s.termGivenBack = false;
    g_inFront = 1;
    g_redraw = 1;
}

bool InFront() { return g_inFront != 0; }

void Continued() {
    auto& s = State();
    if (!g_inFront || s.termGivenBack) return;  // a stop that gave it back takes it again
    if (g_haveRawModes) tcsetattr(g_fd, TCSANOW, &g_rawModes);
    g_redraw = 1;
}

namespace {

// A program that cannot draw says why, in one line, and ends before it sends the terminal
// anything.
[[noreturn]] void Refuse(const std::string& why) {
    std::fprintf(stderr, "%s: cannot run: %s\n", program_invocation_short_name, why.c_str());
    std::exit(NoTerminalStatus);
}

void RefuseUnusableTerminal() {
    const char* screen = std::getenv("CALVO_SCREEN");
    if (!isatty(STDIN_FILENO) && !(screen && std::strcmp(screen, "terminal") == 0))
        Refuse("standard input is not a terminal (CALVO_SCREEN=headless runs from a key script)");
    OpenTerminal();
    if (g_fd < 0 || !isatty(g_fd)) Refuse("there is no terminal to draw on");
    const char* term = std::getenv("TERM");
    if (!term || !*term) Refuse("TERM is not set");
    if (!g_canAddress) Refuse(std::string("the terminal TERM=") + term + " cannot place the cursor");
}

}  // namespace

void Setup() {
    auto& s = State();
    RefuseUnusableTerminal();
    PrepareDecoder();
    if (g_fd >= 0 && tcgetattr(g_fd, &s.savedTermios) == 0) s.haveSavedTermios = true;
    PrepareSequences();
    s.termActive = true;
    s.termGivenBack = false;
    s.termOwnerPid = getpid();
    g_ownerHere = true;
    SetRaw();
    std::string out(g_take.data, g_take.len);
    out += "\x1b[0m\x1b[H\x1b[2J";
    if (!s.keyReportsAsked) {
        s.keyReportsAsked = true;
        g_askedAt = std::chrono::steady_clock::now();
        out += AskTerminal;
    } else if (s.keyReports) {
        out += PushKeyReports;
    }
    WriteAll(out);
    ForgetShown();
    g_small = false;
}

void Attach() {
    OpenTerminal();
    PrepareDecoder();
    PrepareSequences();
    SetRaw();
    // Between the parent's hand-over and this raw mode the terminal was in the user's modes,
    // which echo what arrives (typed keys, a late answer of the terminal) where its cursor
    // stood. What came is still unread: then the terminal no longer shows what the parent's
    // last frame left, and the first frame draws everything.
    int waiting = 0;
    if (g_fd >= 0 && ioctl(g_fd, FIONREAD, &waiting) == 0 && waiting > 0) ForgetShown();
}

namespace {

// The answers to the questions of Setup that have come but were not read yet are read (and
// dropped) before the terminal goes back to the shell, so that they never reach it as typed
// text. Nothing is waited for: a terminal that answers does so at once, and one that does not
// (a bare pseudo terminal) must not hold up the end. Once the last answer (the device
// attributes) was seen, what waits is type-ahead for the shell and stays.
void ReadArrivedAnswers() {
    if (g_askedAt == std::chrono::steady_clock::time_point{}) return;
    std::vector<std::uint16_t> ignored;
    while (!g_decoder.DeviceAnswered()) {
        struct pollfd p{g_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) break;
        char buf[256];
        ssize_t n = ::read(g_fd, buf, sizeof buf);
        if (n <= 0) break;
        g_decoder.Feed(std::string_view(buf, static_cast<std::size_t>(n)), ignored);
    }
}

// The terminal's answers among the key bytes: reports asked for and given are switched on.
void NoteAnswers() {
    auto& s = State();
    if (g_decoder.MarginsAnswered()) s.termMargins = true;
    if (g_decoder.ReportsAnswered() && !s.keyReports) {
        s.keyReports = true;
        if (g_inFront && !s.termGivenBack) WriteAll(PushKeyReports, sizeof PushKeyReports - 1);
    }
}

}  // namespace

// Before the terminal goes to a child in the user's modes, which echo what arrives: the
// answers to the questions of Setup are awaited (a terminal answers at once; one that never
// does costs this wait once a run), so that no answer arrives while the terminal echoes it
// onto the screen. Keys typed meanwhile go into the key buffer, for the child.
void AwaitAnswers() {
    constexpr auto Patience = std::chrono::milliseconds(250);
    if (g_fd < 0 || g_askedAt == std::chrono::steady_clock::time_point{}) return;
    std::vector<std::uint16_t> keys;
    while (!g_decoder.DeviceAnswered()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(g_askedAt + Patience -
                                                                          std::chrono::steady_clock::now());
        struct pollfd p{g_fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[256];
        ssize_t n = ::read(g_fd, buf, sizeof buf);
        if (n <= 0) break;
        g_decoder.Feed(std::string_view(buf, static_cast<std::size_t>(n)), keys);
        NoteAnswers();
        PushDecoded(keys);
        keys.clear();
    }
}

void Restore() {
    auto& s = State();
    if (!g_ownerHere || !s.termActive) return;
    if (!s.termGivenBack) {
        ReadArrivedAnswers();
        GiveBackNow();
    }
    s.termActive = false;
    s.termGivenBack = false;
    g_inFront = 0;
    if (!Outermost()) s.screenTaken = false;
    g_ownerHere = false;
}

void Cooked() {
    auto& s = State();
    if (g_fd >= 0 && s.haveSavedTermios) tcsetattr(g_fd, TCSANOW, &s.savedTermios);
    g_inFront = 0;
    g_decoder.Clear();
}

void Raw() { SetRaw(); }

void Invalidate() {
    ForgetShown();
    WriteAll("\x1b[0m\x1b[H\x1b[2J");
}

void Adopt() {
    OpenTerminal();
    PrepareSequences();
    State().termOwnerPid = getpid();
    g_ownerHere = true;
}

void Retake() {
    auto& s = State();
    OpenTerminal();
    PrepareSequences();
    if (s.termGivenBack) {
        TakeAgainNow();
    } else {
        SetRaw();
        WriteAll("\x18");  // cancels a sequence that a killed program left half written
    }
    Invalidate();
}

void Present() {
    auto& s = State();
    if (!s.termActive || g_fd < 0 || s.termGivenBack) return;
    if (g_redraw) {
        g_redraw = 0;
        Invalidate();
        g_small = false;
    }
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
    t.margins = s.termMargins;
    t.repeat = g_repeat;
    t.scrollCommands = g_scrollCommands;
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
            out += "\x1b[" + std::to_string(style) + " q";
            s.shown.cursorStyle = style;
        }
    }
    if (!out.empty()) WriteAll(out);
}

bool RedrawDue() { return g_redraw != 0; }
bool ResizePending() { return g_resized != 0; }
bool NoticeUp() { return g_small; }

void Poll(int timeoutMs) {
    if (g_fd < 0) {
        // No terminal to read: nothing will ever come.
        if (timeoutMs < 0) {
            ShutdownScreen();
            Refuse("there is no terminal to read the keys from");
        }
        return;
    }
    std::vector<std::uint16_t> keys;
    for (;;) {
        EndIfAsked();
        if (g_redraw) return;  // the caller draws the whole screen again
        int wait = timeoutMs;
        auto now = std::chrono::steady_clock::now();
        if (g_decoder.Pending()) {
            int since = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(now - g_lastByte).count());
            int left = g_escDelayMs - since;
            if (left <= 0) {
                g_decoder.Timeout(keys);
                PushDecoded(keys);
                return;
            }
            wait = timeoutMs < 0 ? left : std::min(left, timeoutMs);
        }
        struct pollfd p[2] = {{g_fd, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
        int r = ::poll(p, p[1].fd >= 0 ? 2 : 1, wait);
        if (r < 0) {
            if (errno == EINTR) {
                if (g_resized) return;
                continue;
            }
            return;
        }
        if (p[1].revents) {
            DrainSignalWake();
            if (g_resized) return;
            continue;
        }
        if (r == 0) {
            if (g_decoder.Pending()) continue;  // the delay check above decides
            return;
        }
        char buf[512];
        ssize_t n = ::read(g_fd, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // The terminal went away: the program ends as when it is hung up.
            RequestEnd(SIGHUP);
            EndIfAsked();
            return;
        }
        g_lastByte = std::chrono::steady_clock::now();
        g_decoder.Feed(std::string_view(buf, static_cast<std::size_t>(n)), keys);
        NoteAnswers();
        PushDecoded(keys);
        keys.clear();
        if (!g_decoder.Pending()) return;
        if (timeoutMs == 0) return;  // a later poll resolves the rest
    }
}

void InstallResizeHandler() {
    g_escDelayMs = EscDelaySetting();
    struct sigaction wa{};
    wa.sa_handler = OnResize;
    sigemptyset(&wa.sa_mask);
    sigaction(SIGWINCH, &wa, nullptr);
}

}  // namespace pc::detail::term
