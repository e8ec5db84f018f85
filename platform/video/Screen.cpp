// The screen of a program: which presenter shows it, when the program takes the screen over,
// frame pacing, waiting for keys, and the hand-over of the screen around child programs.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "Internal.h"
#include "keyboard/KeyScript.h"
#include "machine/Cp437.h"
#include "video/Crt.h"
#include "video/ScreenInternal.h"
#include "video/TestScreen.h"

namespace pc::detail {
namespace {

enum class Mode { Unstarted, Terminal, Headless };
Mode g_mode = Mode::Unstarted;
bool g_test = false;
bool g_taken = false;
bool g_shutDown = false;
bool g_modeSet = false;  // this program set the video mode again
std::uint32_t g_attachBeforeChild = 0;

// The screen as this program had it before its child ran: put back when the child ends
// abnormally (killed), since it could not put back what it found.
struct SavedScreen {
    std::uint16_t video[2000];
    std::uint8_t cursorColumn, cursorRow, cursorStart, cursorEnd, videoMode;
};
SavedScreen g_beforeChild;

// The screen's part of the PC state, from one holder to the other (PcState, SavedScreen).
template <class From, class To>
void CopyScreen(const From& from, To& to) {
    std::memcpy(to.video, from.video, sizeof to.video);
    to.cursorColumn = from.cursorColumn;
    to.cursorRow = from.cursorRow;
    to.cursorStart = from.cursorStart;
    to.cursorEnd = from.cursorEnd;
    to.videoMode = from.videoMode;
}
unsigned g_emptyPolls = 0;

using Clock = std::chrono::steady_clock;
Clock::time_point g_frameDue{};
bool g_frameDueSet = false;
constexpr auto FrameInterval = std::chrono::milliseconds(16);

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Mode 7 when asked for, when NO_COLOR is set, or when the terminal shows no colours.
int ChooseVideoMode(int terminalColours) {
    std::string v = Env("CALVO_VIDEO");
    if (v == "mono") return 7;
    if (v == "colour" || v == "color") return 3;
    if (EnvSet("NO_COLOR")) return 7;
    if (terminalColours < 8) return 7;
    return 3;
}

void Started() {
    if (g_mode == Mode::Unstarted) StartHeadlessForTests();
}

}  // namespace

bool HeadlessScreen() {
    Started();
    return g_mode == Mode::Headless;
}
bool InProcessTest() { return g_test; }
bool TakenOver() { return g_taken; }

void StartScreen() {
    if (g_mode != Mode::Unstarted && !g_test) return;
    g_test = false;
    TakeOverInterrupts();  // Ctrl-C is a key (3), never the end of a program
    AttachState();
    auto& s = State();
    ResetConsole();
    if (Outermost()) {
        std::string screen = Env("CALVO_SCREEN");
        bool headless = screen == "headless";
        s.headless = headless;
        int colours = headless ? 16 : term::ProbeColours();
        s.termColours = colours;
        s.videoMode = static_cast<std::uint8_t>(ChooseVideoMode(colours));
        if (s.videoMode == 7) {
            s.cursorStart = 11;
            s.cursorEnd = 12;
        }
    }
    g_mode = s.headless ? Mode::Headless : Mode::Terminal;
    InstallSignalHandlers();
    if (g_mode == Mode::Terminal) {
        if (!Outermost()) term::ProbeColours();
        term::InstallResizeHandler();
        if (s.termActive) term::Attach();
    } else {
        LoadKeyScript();
    }
    // A child of a program that owns the screen owns it from its first operation on.
    g_taken = s.screenTaken;
}

void StartHeadlessForTests(int videoMode) {
    CreatePrivateState();
    auto& s = State();
    s.headless = true;
    s.videoMode = static_cast<std::uint8_t>(videoMode == 7 ? 7 : 3);
    if (videoMode == 7) {
        s.cursorStart = 11;
        s.cursorEnd = 12;
    }
    s.screenTaken = true;
    g_mode = Mode::Headless;
    g_test = true;
    g_taken = true;
    g_shutDown = false;
    ResetConsole();
    UseKeyScriptText("");
}

void UseKeyScriptForTests(std::string_view script) {
    Started();
    UseKeyScriptText(script);
}

void TakeOver() {
    Started();
    if (g_taken) return;
    std::fflush(stdout);
    g_taken = true;
    auto& s = State();
    s.screenTaken = true;
    if (g_mode == Mode::Terminal) {
        if (s.termActive) term::Attach();
        else term::Setup();
    }
}

void NoteVideoModeSet() { g_modeSet = true; }

// The rows from the top to the last one that holds text (at least up to the cursor's row
// above it), each without its trailing blanks, written to standard output.
void LeaveTextAsLines() {
    auto& s = State();
    int last = -1;
    for (int row = 0; row < ScreenLines; ++row)
        for (int col = 0; col < ScreenColumns; ++col) {
            auto c = static_cast<unsigned char>(s.video[row * ScreenColumns + col] & 0xFF);
            if (c != ' ' && c != 0) last = row;
        }
    if (last < 0) return;
    std::string out;
    for (int row = 0; row <= last; ++row) {
        std::string line;
        int end = ScreenColumns;
        while (end > 0) {
            auto c = static_cast<unsigned char>(s.video[row * ScreenColumns + end - 1] & 0xFF);
            if (c != ' ' && c != 0) break;
            --end;
        }
        for (int col = 0; col < end; ++col) {
            auto c = static_cast<unsigned char>(s.video[row * ScreenColumns + col] & 0xFF);
            line += c == 0 ? std::string(" ") : cp437::GlyphUtf8(c);
        }
        out += line + "\r\n";  // the terminal may still be without output processing
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void EchoToStdout(std::string_view text) {
    std::string out;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c == '\r' || c == 7) continue;
        if (c == '\n' || c == '\b' || c == '\t') out += static_cast<char>(c);
        else out += cp437::GlyphUtf8(c);
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void FrameTick() {
    EndIfAsked();
    if (g_mode != Mode::Terminal || !State().termActive) return;
    if (term::RedrawDue()) {
        PresentNow();
        return;
    }
    auto now = Clock::now();
    if (!g_frameDueSet) {
        g_frameDue = now + FrameInterval;
        g_frameDueSet = true;
    } else if (now >= g_frameDue) {
        PresentNow();
    }
}

void PresentNow() {
    g_frameDueSet = false;
    if (g_mode == Mode::Terminal && State().termActive) term::Present();
}

bool KeysHeld() {
    if (g_mode != Mode::Terminal || !State().termActive) return false;
    if (term::ResizePending()) PresentNow();
    return term::NoticeUp();
}

void WaitForKeyInBuffer() {
    Started();
    if (KeyBufferEmpty()) ReleaseDirectories();
    if (g_mode == Mode::Terminal) {
        PresentNow();
        while (KeyBufferEmpty() || KeysHeld()) {
            term::Poll(-1);
            PresentNow();  // a resize may want a redraw
        }
        return;
    }
    auto& s = State();
    while (KeyBufferEmpty()) {
        EndIfAsked();
        if (s.snapPending) {
            s.snapPending = false;
            WriteSnapshot(s.pendingSnap);
            continue;
        }
        if (ReleaseChunk()) continue;
        if (g_test) throw std::runtime_error("the program waits for a key and none is left");
        EndRunScriptUsedUp();
    }
}

void PollInput() {
    Started();
    EndIfAsked();
    if (g_mode == Mode::Terminal && State().termActive) {
        // A program that does nothing but test for a key (a DOS idle loop) would keep a
        // processor busy: after many empty tests in a row each one waits a millisecond.
        bool idle = g_emptyPolls > 1000;
        term::Poll(idle ? 1 : 0);
        FrameTick();
        if (KeyBufferEmpty()) ++g_emptyPolls;
        else g_emptyPolls = 0;
    }
}

void NoteActivity() { g_emptyPolls = 0; }

void SleepMilliseconds(int ms) {
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) return;
        struct pollfd wake{SignalWakeFd(), POLLIN, 0};
        if (poll(&wake, wake.fd >= 0 ? 1 : 0, static_cast<int>(left.count())) > 0) DrainSignalWake();
        EndIfAsked();
        if (term::RedrawDue()) PresentNow();
    }
}

[[noreturn]] void EndRunScriptUsedUp() {
    auto& s = State();
    WriteSnapshot("end");
    s.runEnded = true;
    std::fflush(stdout);
    g_shutDown = true;
    std::_Exit(86);
}

void ShutdownScreen() {
    if (g_shutDown || g_mode == Mode::Unstarted || g_test) return;
    g_shutDown = true;
    std::fflush(stdout);
    auto& s = State();
    if (g_mode == Mode::Headless) {
        if (Outermost() && !s.runEnded) WriteSnapshot("exit");
        return;
    }
    if (s.termActive) {
        PresentNow();
        if (term::Owner()) {
            term::Restore();
            if (g_modeSet) LeaveTextAsLines();
        }
    }
}

void BeforeChild(bool ownWindow) {
    Started();
    std::fflush(stdout);
    auto& s = State();
    g_attachBeforeChild = s.attachCount;
    CopyScreen(s, g_beforeChild);
    SignalsBeforeChild();
    if (g_mode == Mode::Terminal && s.termActive) {
        term::AwaitAnswers();
        PresentNow();
        if (!ownWindow) term::Cooked();
    }
}

void ShowScreenNow() { PresentNow(); }

void AfterChild() {
    auto& s = State();
    SignalsAfterChild();
    if (s.runEnded) {
        // The key script ran out in the child: the whole run ends.
        g_shutDown = true;
        std::fflush(stdout);
        std::_Exit(86);
    }
    int killed = KilledChild();
    if (killed) CopyScreen(g_beforeChild, s);  // the screen before the child: it could not put it back
    if (g_mode == Mode::Terminal && s.termActive && killed && s.termOwnerPid == killed) {
        // The killed child had set the terminal up: it is given back as the child would
        // have given it back (and taken again below when this program has the screen).
        term::Adopt();
        term::Restore();
    }
    if (g_mode == Mode::Terminal && s.termActive) {
        if (killed) {
            term::Retake();  // whatever state the child left the terminal in
        } else {
            term::Raw();
            // A program outside the layer (the command interpreter) drew what we cannot know.
            if (s.attachCount == g_attachBeforeChild) term::Invalidate();
        }
    } else if (g_mode == Mode::Terminal && g_taken && !s.termActive) {
        // The child set up and gave back the terminal itself: take it again.
        s.screenTaken = true;
        term::Setup();
    }
    EndIfAsked();  // an end asked while the child ran
}

}  // namespace pc::detail
