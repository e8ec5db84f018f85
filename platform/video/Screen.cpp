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
#include "video/Cp437.h"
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
        bool headless = screen == "headless" || (screen != "terminal" && !isatty(STDIN_FILENO));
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
    if (g_mode == Mode::Terminal) {
        if (!Outermost()) term::ProbeColours();
        term::InstallSignalRestore();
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
    if (g_mode != Mode::Terminal || !State().termActive) return;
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

void WaitForKeyInBuffer() {
    Started();
    if (g_mode == Mode::Terminal) {
        PresentNow();
        while (KeyBufferEmpty()) {
            term::Poll(-1);
            if (KeyBufferEmpty()) PresentNow();  // a resize may want a redraw
        }
        return;
    }
    auto& s = State();
    while (KeyBufferEmpty()) {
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
        poll(nullptr, 0, static_cast<int>(left.count()));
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

void BeforeChild() {
    Started();
    std::fflush(stdout);
    auto& s = State();
    g_attachBeforeChild = s.attachCount;
    if (g_mode == Mode::Terminal && s.termActive) {
        PresentNow();
        term::Cooked();
    }
}

void AfterChild() {
    auto& s = State();
    if (s.runEnded) {
        // The key script ran out in the child: the whole run ends.
        g_shutDown = true;
        std::fflush(stdout);
        std::_Exit(86);
    }
    if (g_mode == Mode::Terminal && s.termActive) {
        term::Raw();
        // A program outside the layer (the command interpreter) drew what we cannot know.
        if (s.attachCount == g_attachBeforeChild) term::Invalidate();
    } else if (g_mode == Mode::Terminal && g_taken && !s.termActive) {
        // The child set up and gave back the terminal itself: take it again.
        s.screenTaken = true;
        term::Setup();
    }
}

}  // namespace pc::detail
