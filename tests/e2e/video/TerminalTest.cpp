// The terminal presenter in a real terminal: KEYSHOW runs in tmux at 80 x 25, keys are sent
// as a terminal sends them, and the pane must show what the headless snapshot of the same
// keys shows; afterwards the terminal must be as it was.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BrowserRun.h"
#include "TmuxPane.h"
#include "machine/Cp437.h"
#include "TestSupport.h"

namespace {

using namespace std::chrono_literals;
using namespace calvotest::tmux;

struct Variant {
    const char* name;
    bool noColour;
};
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class RealTerminal : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    }
    std::string Command() const {
        std::string env = "env -u CALVO_PCSTATE -u CALVO_SCREEN -u CALVO_VIDEO -u NO_COLOR -u CALVO_KEYS ";
        if (GetParam().noColour) env += "NO_COLOR=1 ";
        return env + calvotest::SupportProgram("KEYSHOW.EXE").string();
    }
};

TEST_P(RealTerminal, PaneEqualsTheHeadlessSnapshot) {
    // The same keys twice: from a key script, and from tmux as a terminal sends them.
    calvotest::RunOptions o;
    o.hostProgram = calvotest::SupportProgram("KEYSHOW.EXE").string();
    o.keys = "<Alt-C><F1><Ins><Del><PgDn><Esc><Ctrl-C>q<Home><F10><Alt-Z>";
    if (GetParam().noColour) o.env["NO_COLOR"] = "1";
    auto headless = calvotest::RunHeadless(o);
    ASSERT_TRUE(headless.has("end")) << headless.stderrText;
    const auto& snap = headless.snap("end");

    std::vector<std::string> expectedRows;
    for (int r = 1; r <= 25; ++r) expectedRows.push_back(RightTrimmed(snap.row(r)));

    Tmux tmux(Command());
    ASSERT_TRUE(tmux.WaitFor("Key codes")) << tmux.Capture();
    tmux.Keys("M-c");
    tmux.Keys("F1 IC DC NPage");
    tmux.Keys("Escape");
    // Esc alone is Esc only when nothing follows it at once: the next keys go once the
    // program has shown it.
    ASSERT_TRUE(tmux.WaitFor("27  Esc")) << tmux.Capture();
    tmux.Keys("C-c q Home F10 M-z");
    ASSERT_TRUE(tmux.WaitFor("Alt-Z")) << tmux.Capture();

    // Compared once the pane has settled on the snapshot's rows (or the wait has given up).
    tmux.WaitForRows(expectedRows);
    std::vector<std::string> pane = PaneRows(tmux.Capture());
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(pane[r - 1], expectedRows[r - 1]) << "row " << r;

    // The codes as the program read them.
    const char* expected[] = {"0 46  Alt-C", "0 59  F1", "0 82  Ins", "0 83  Del", "0 81  PgDn",
                              "27  Esc", "3  Ctrl-C", "113  'q'", "0 71  Home", "0 68  F10", "0 44  Alt-Z"};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(snap.text(21, 5 + i, static_cast<int>(std::string(expected[i]).size())), expected[i]);

    std::string attrs = tmux.Capture(true);
    if (GetParam().noColour) {
        // Monochrome: bold, blink, reverse and nothing else.
        for (const char* colour : {"[44m", ";44m", "[34m", "[97m", "[46m"})
            EXPECT_EQ(attrs.find(colour), std::string::npos) << colour;
        EXPECT_NE(attrs.find("7m"), std::string::npos);
    } else {
        EXPECT_NE(attrs.find("44m"), std::string::npos) << "blue background (DOS 1) is terminal colour 4";
        EXPECT_NE(attrs.find("41m"), std::string::npos) << "red background (DOS 4) is terminal colour 1";
    }
    EXPECT_NE(attrs.find("5m"), std::string::npos) << "the blink bit";

    // Ctrl-C did not end it; Q does, and the terminal is given back as it was.
    tmux.Keys("Q");
    ASSERT_TRUE(tmux.WaitGivenBack()) << tmux.Capture();
    EXPECT_EQ(tmux.Tm("display -p '#{pane_dead_status}#{pane_dead_signal}'"), "0\n");
    EXPECT_EQ(tmux.Capture().find("KEYSHOW"), std::string::npos) << "left the alternate screen";
    EXPECT_EQ(tmux.Tm("display -p '#{alternate_on}'"), "0\n");
}

TEST_P(RealTerminal, TerminationGivesTheTerminalBack) {
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
        SCOPED_TRACE(sig);
        Tmux tmux(Command());
        ASSERT_TRUE(tmux.WaitFor("Key codes")) << tmux.Capture();
        std::string pid = tmux.Tm("display -p '#{pane_pid}'");
        ASSERT_GT(std::stoi(pid), 0);
        kill(std::stoi(pid), sig);
        ASSERT_TRUE(tmux.WaitGivenBack()) << tmux.Capture();
        EXPECT_EQ(tmux.Tm("display -p '#{pane_dead_signal}'"), std::to_string(sig) + "\n");
        EXPECT_EQ(tmux.Capture().find("KEYSHOW"), std::string::npos);
        EXPECT_EQ(tmux.Tm("display -p '#{alternate_on}'"), "0\n");
    }
}

// A crash gives the terminal back and then ends as it would have (under the sanitizers their
// report ends it instead).
TEST_P(RealTerminal, CrashGivesTheTerminalBack) {
    for (int sig : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(sig);
        Tmux tmux(Command());
        ASSERT_TRUE(tmux.WaitFor("Key codes")) << tmux.Capture();
        kill(std::stoi(tmux.Tm("display -p '#{pane_pid}'")), sig);
        ASSERT_TRUE(tmux.WaitGivenBack()) << tmux.Capture();
        // The program's frame is gone (a sanitizer's report, which names the program's file,
        // may fill the main screen).
        EXPECT_EQ(tmux.Capture().find("Key codes"), std::string::npos) << tmux.Capture();
        EXPECT_EQ(tmux.Tm("display -p '#{alternate_on}'"), "0\n");
        EXPECT_NE(tmux.Tm("display -p '#{pane_dead_status}#{pane_dead_signal}'"), "0\n");
    }
}

// A loop that never comes back to the layer still ends on SIGTERM, and gives the terminal back.
TEST_P(RealTerminal, BusyLoopEndsOnTermination) {
    Tmux tmux(Command() + " /BUSY");
    ASSERT_TRUE(tmux.WaitFor("Key codes")) << tmux.Capture();
    tmux.Keys("b");
    std::this_thread::sleep_for(100ms);
    kill(std::stoi(tmux.Tm("display -p '#{pane_pid}'")), SIGTERM);
    ASSERT_TRUE(tmux.WaitGivenBack()) << tmux.Capture();
    EXPECT_EQ(tmux.Tm("display -p '#{pane_dead_signal}'"), std::to_string(SIGTERM) + "\n");
    EXPECT_EQ(tmux.Capture().find("KEYSHOW"), std::string::npos);
}

TEST_P(RealTerminal, RunErrorGivesTheTerminalBack) {
    Tmux tmux(Command() + " /FAIL");
    ASSERT_TRUE(tmux.WaitFor("Key codes")) << tmux.Capture();
    tmux.Keys("x");
    ASSERT_TRUE(tmux.WaitGivenBack()) << tmux.Capture();
    EXPECT_EQ(tmux.Tm("display -p '#{pane_dead_status}'"), "162\n");
    std::string pane = tmux.Capture();
    EXPECT_EQ(pane.find("KEYSHOW"), std::string::npos);
    EXPECT_NE(pane.find("162"), std::string::npos) << "the report is on the main screen: " << pane;
    EXPECT_EQ(tmux.Tm("display -p '#{alternate_on}'"), "0\n");
}

// A program that sets the video mode again before it ends (as the installer does for its
// closing text) leaves what it wrote after that on the terminal's main screen, as DOS did.
TEST_P(RealTerminal, TextAfterAVideoModeResetStaysAsLines) {
    Tmux tmux(Command() + " /BYE");
    ASSERT_TRUE(tmux.WaitFor("Key codes")) << tmux.Capture();
    tmux.Keys("Q");
    ASSERT_TRUE(tmux.WaitGivenBack()) << tmux.Capture();
    ASSERT_TRUE(tmux.WaitFor("  second line")) << tmux.Capture();
    std::string pane = tmux.Tm("capture-pane -p -S -100");  // with the lines scrolled above
    EXPECT_EQ(pane.find("Key codes"), std::string::npos) << pane;
    EXPECT_NE(pane.find("Goodbye from KEYSHOW\n  second line\n"), std::string::npos) << pane;
    EXPECT_EQ(tmux.Tm("display -p '#{alternate_on}'"), "0\n");
}

// A program that ends before it takes over the screen leaves its lines in the terminal as
// ordinary output, and sends nothing else: no mode change, no alternate screen, no clearing.
// KEYSHOW with these arguments in an 80 x 25 pseudo terminal (xterm-256color) that the test
// drives; CALVO_ESCDELAY as given (empty: the default).
pid_t KeyshowInPty(int& master, std::vector<std::string> args, const char* escDelay = "") {
    struct winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    std::string program = calvotest::SupportProgram("KEYSHOW.EXE").string();
    args.insert(args.begin(), program);
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        unsetenv("CALVO_PCSTATE");
        unsetenv("CALVO_SCREEN");
        setenv("TERM", "xterm-256color", 1);
        if (*escDelay) setenv("CALVO_ESCDELAY", escDelay, 1);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// A program that cannot draw says why in one line on standard error, with exit status 89,
// and sends nothing else: without a terminal on standard input (nothing, a pipe), and in a
// terminal that cannot place the cursor or names none.
TEST(Refusals, AProgramThatCannotDrawSaysWhyInOneLine) {
    const std::string program = calvotest::SupportProgram("KEYSHOW.EXE").string();
    for (const char* input : {"</dev/null", "<<<CALVO"}) {
        SCOPED_TRACE(input);
        calvotest::TempDir dir;
        std::string status = Shell("env -u CALVO_PCSTATE -u CALVO_SCREEN TERM=xterm-256color bash -c " +
                                   Quote(Quote(program) + " " + input + " >" + Quote((dir.path() / "out").string()) +
                                         " 2>" + Quote((dir.path() / "err").string()) + "; echo $?"));
        EXPECT_EQ(status, "89\n");
        EXPECT_EQ(calvotest::ReadFile(dir.path() / "out"), "");
        EXPECT_EQ(calvotest::ReadFile(dir.path() / "err"),
                  "KEYSHOW.EXE: cannot run: standard input is not a terminal (CALVO_SCREEN=headless runs from a key "
                  "script)\n");
    }
    struct Case {
        const char* term;  // nullptr: unset
        const char* says;
    } const cases[] = {{"dumb", "the terminal TERM=dumb cannot place the cursor"}, {nullptr, "TERM is not set"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term ? c.term : "unset");
        int master = -1;
        pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            unsetenv("CALVO_PCSTATE");
            unsetenv("CALVO_SCREEN");
            if (c.term) setenv("TERM", c.term, 1);
            else unsetenv("TERM");
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string out;
        char buf[512];
        // A program that does not refuse would wait for keys: it is ended after 10 s.
        for (auto until = std::chrono::steady_clock::now() + 10s;;) {
            struct pollfd p{master, POLLIN, 0};
            if (std::chrono::steady_clock::now() > until || poll(&p, 1, 100) < 0) {
                kill(pid, SIGKILL);
                break;
            }
            if (p.revents == 0) continue;
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        int st = 0;
        waitpid(pid, &st, 0);
        close(master);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 89) << st;
        EXPECT_EQ(out, std::string("KEYSHOW.EXE: cannot run: ") + c.says + "\r\n");
    }
}

TEST(RealTerminalLines, LinesBeforeTakingOverAreAllTheTerminalGets) {
    int master = -1;
    pid_t pid = KeyshowInPty(master, {"/ECHO", "Usage: KEYSHOW", "File Not Found"});
    ASSERT_GE(pid, 0);
    struct termios before{};
    tcgetattr(master, &before);
    std::string out;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        char buf[1024];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;  // EIO once the program has gone
        out.append(buf, static_cast<std::size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(out, "Usage: KEYSHOW\r\nFile Not Found\r\n");
    struct termios after{};
    tcgetattr(master, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    close(master);
}

// A terminal that answers the questions of the presenter (here: a pseudo terminal driven by
// the test): unambiguous key reports are pushed once it has answered, Esc comes as such a
// report, and on the way out they are popped before the alternate screen and the Alt-key
// mode (metaSendsEscape, saved and set at the start) go back.
TEST(RealTerminalLines, KeyReportsAndAltKeyModeArePushedAndPopped) {
    int master = -1;
    pid_t pid = KeyshowInPty(master, {}, "5000");  // a lone ESC byte waits for long
    ASSERT_GE(pid, 0);
    std::string out;
    auto readUntil = [&](const std::string& text) {
        for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
            if (out.find(text) != std::string::npos) return true;
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) return out.find(text) != std::string::npos;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return false;
    };
    ASSERT_TRUE(readUntil("Key codes"));
    std::size_t asked = out.find("\x1b[?u");
    ASSERT_NE(asked, std::string::npos) << "asked once";
    EXPECT_LT(out.find("\x1b[?1036s\x1b[?1036h"), asked);
    EXPECT_EQ(out.find("\x1b[>1u"), std::string::npos) << "nothing pushed before the answer";
    std::string answers = "\x1b[?0u\x1b[?62;22c";
    ASSERT_EQ(write(master, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
    ASSERT_TRUE(readUntil("\x1b[>1u"));
    std::string esc = "\x1b[27u";  // Esc as reported: no waiting
    ASSERT_EQ(write(master, esc.data(), esc.size()), static_cast<ssize_t>(esc.size()));
    ASSERT_TRUE(readUntil("27  Esc"));
    // A lone ESC byte waits CALVO_ESCDELAY for what follows: ESC and x a moment apart are Alt-X.
    ASSERT_EQ(write(master, "\x1b", 1), 1);
    std::this_thread::sleep_for(150ms);
    ASSERT_EQ(write(master, "x", 1), 1);
    ASSERT_TRUE(readUntil("Alt-X")) << out.substr(out.size() > 300 ? out.size() - 300 : 0);
    std::string quit = "\x1b[113;2u";  // Shift-q: Q
    ASSERT_EQ(write(master, quit.data(), quit.size()), static_cast<ssize_t>(quit.size()));
    ASSERT_TRUE(readUntil("\x1b[?1036r"));
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::size_t pop = out.rfind("\x1b[<u"), leave = out.rfind("\x1b[?1049l"), mode = out.rfind("\x1b[?1036r");
    ASSERT_NE(pop, std::string::npos);
    EXPECT_LT(pop, leave);
    EXPECT_LT(leave, mode);
    close(master);
}

// KEYSHOW in a tmux window of 60 x 20 that the test resizes.
class SmallTerminal {
public:
    SmallTerminal() {
        socket_ = (dir_.path() / "sock").string();
        tm("-f /dev/null new-session -d -x 60 -y 20 " +
           Quote("env -u CALVO_PCSTATE -u CALVO_SCREEN " + calvotest::SupportProgram("KEYSHOW.EXE").string()) +
           " \\; set -g status off \\; set -g window-size manual \\; set -g remain-on-exit on");
    }
    ~SmallTerminal() { tm("kill-server"); }
    std::string tm(const std::string& args) {
        return Shell("LANG=C.UTF-8 tmux -u -S " + Quote(socket_) + " " + args + " 2>&1");
    }
    bool shows(const std::string& text) {
        return Eventually([&] { return tm("capture-pane -p").find(text) != std::string::npos; }, 10s);
    }

private:
    calvotest::TempDir dir_;
    std::string socket_;
};

// A terminal smaller than 80 x 25 gets a notice; made large enough, it gets the screen.
TEST(RealTerminalSize, SmallTerminalGetsANoticeUntilResized) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    SmallTerminal t;
    EXPECT_TRUE(t.shows("at least 80 x 25")) << t.tm("capture-pane -p");
    // Narrower than the notice: it goes on over the next row instead of losing the size.
    EXPECT_TRUE(t.shows("60 x 20.")) << t.tm("capture-pane -p");
    EXPECT_EQ(t.tm("capture-pane -p").find("Key codes"), std::string::npos);
    t.tm("resize-window -x 100 -y 30");
    t.tm("send-keys a");
    EXPECT_TRUE(t.shows("97  'a'")) << t.tm("capture-pane -p");
    std::string pane = t.tm("capture-pane -p");
    EXPECT_EQ(pane.find("at least"), std::string::npos);
    EXPECT_NE(pane.find("Key codes"), std::string::npos);
}

// While the notice is up no key acts: a Q typed then ends KEYSHOW only once the terminal is
// large enough again and the screen is drawn (a resize to another small size in between is
// still answered by the notice, so the program was still running).
TEST(RealTerminalSize, KeysWaitWhileTheNoticeIsUp) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    SmallTerminal t;
    ASSERT_TRUE(t.shows("60 x 20.")) << t.tm("capture-pane -p");
    t.tm("send-keys a Q");
    t.tm("resize-window -x 70 -y 20");
    EXPECT_TRUE(t.shows("70 x 20.")) << t.tm("capture-pane -p");
    EXPECT_EQ(t.tm("display -p '#{alternate_on}'"), "1\n");
    t.tm("resize-window -x 80 -y 25");
    // Q ends it: the terminal is given back.
    EXPECT_TRUE(Eventually([&] { return t.tm("display -p '#{alternate_on}'") == "0\n"; }, 10s))
        << t.tm("capture-pane -p");
}

// A parent and a layer child share the terminal: the child draws on the parent's screen, and
// between them nothing clears the screen or leaves the alternate screen. A child outside the
// layer (a shell) draws what the parent cannot know: the parent redraws everything after it.
TEST(RealTerminalChild, ParentAndChildShareTheTerminal) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    calvotest::TempDir dir;
    std::string raw = (dir.path() / "raw").string();
    Tmux tmux("env -u CALVO_PCSTATE -u CALVO_SCREEN " + std::string(SCREEN_CHILD_DRIVER) + " " +
              calvotest::SupportProgram("KEYSHOW.EXE").string() + " /KEEP");
    ASSERT_TRUE(tmux.WaitFor("PARENT")) << tmux.Capture();
    tmux.Tm("pipe-pane -o " + Quote("cat >> " + Quote(raw)));
    tmux.Keys("p");
    ASSERT_TRUE(tmux.WaitFor("Key codes")) << tmux.Capture();
    tmux.Keys("x");
    ASSERT_TRUE(tmux.WaitFor("120  'x'")) << tmux.Capture();
    EXPECT_NE(tmux.Capture().find("PARENT p"), std::string::npos);
    tmux.Keys("Q");
    std::this_thread::sleep_for(200ms);
    tmux.Keys("z");
    ASSERT_TRUE(tmux.WaitFor("AFTER z")) << tmux.Capture();
    std::string pane = tmux.Capture();
    EXPECT_NE(pane.find("PARENT p"), std::string::npos);
    EXPECT_NE(pane.find("120  'x'"), std::string::npos) << "the parent shows what the child left";
    EXPECT_EQ(tmux.Tm("display -p '#{alternate_on}'"), "1\n");
    tmux.Tm("pipe-pane");
    std::string bytes = calvotest::ReadFile(raw);
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos) << "no clear between parent and child";
    EXPECT_EQ(bytes.find("\x1b[?1049"), std::string::npos) << "the alternate screen stays";
}

TEST(RealTerminalChild, ParentRedrawsAfterAChildOutsideTheLayer) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    Tmux tmux("env -u CALVO_PCSTATE -u CALVO_SCREEN " + std::string(SCREEN_CHILD_DRIVER) +
              " /bin/sh -c " + Quote("printf '\\033[2J\\033[3;1HGARBAGE'"));
    ASSERT_TRUE(tmux.WaitFor("PARENT")) << tmux.Capture();
    tmux.Keys("p");
    tmux.Keys("w");
    ASSERT_TRUE(tmux.WaitFor("AFTER w")) << tmux.Capture();
    std::string pane = tmux.Capture();
    EXPECT_EQ(pane.find("GARBAGE"), std::string::npos) << pane;
    EXPECT_NE(pane.find("PARENT p"), std::string::npos) << pane;
}

// A shell with job control in tmux: the programs are started from its prompt, stopped with
// SIGTSTP and brought back with fg.
class ShellTmux : public Tmux {
public:
    ShellTmux() : Tmux("env -u CALVO_PCSTATE -u CALVO_SCREEN PS1='$ ' bash --norc --noprofile -i") {
        WaitFor("$");  // (the pane capture drops the blank after it)
    }
    void Run(const std::string& command) { Keys(Quote(command) + " Enter"); }
    // The process started from the prompt, and its child.
    int Program() { return ChildOf(std::stoi(Tm("display -p '#{pane_pid}'"))); }
    static int ChildOf(int pid) {
        int child = 0;
        Eventually([&] {
            child = std::atoi(Shell("pgrep -P " + std::to_string(pid) + " | head -1").c_str());
            return child > 0;
        });
        return child;
    }
    std::string Flag(const char* name) { return Tm(std::string("display -p '#{") + name + "}'"); }
    bool WaitFlag(const char* name, const std::string& value) {
        return Eventually([&] { return Flag(name) == value + "\n"; });
    }
};

// Stopped, the program gives the terminal back as on exit (main screen, cursor shown, line
// mode: the shell's prompt and its echo are usable); continued, it takes the terminal again,
// draws the whole screen and reads keys at once. A parent and its layer child stop and go
// on together, whichever of them is sent the stop.
TEST(RealTerminalJobs, StopAndContinueGiveTheTerminalBackAndTakeItAgain) {
    if (!HaveTmux() || std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux or bash missing";
    enum Target { Alone, Parent, Child };
    for (Target target : {Alone, Parent, Child}) {
        SCOPED_TRACE(target);
        ShellTmux sh;
        std::string keyshow = calvotest::SupportProgram("KEYSHOW.EXE").string();
        sh.Run(target == Alone ? keyshow : std::string(SCREEN_CHILD_DRIVER) + " " + keyshow + " /KEEP");
        int program = sh.Program();
        if (target != Alone) {
            ASSERT_TRUE(sh.WaitFor("PARENT")) << sh.Capture();
            sh.Keys("p");
        }
        ASSERT_TRUE(sh.WaitFor("Key codes")) << sh.Capture();
        int signalled = target == Child ? ShellTmux::ChildOf(program) : program;
        ASSERT_GT(signalled, 0);
        kill(signalled, SIGTSTP);
        ASSERT_TRUE(sh.WaitFor("Stopped")) << sh.Capture();
        EXPECT_TRUE(sh.WaitFlag("alternate_on", "0")) << sh.Capture();
        EXPECT_EQ(sh.Flag("cursor_flag"), "1\n");
        EXPECT_EQ(sh.Capture().find("Key codes"), std::string::npos);
        sh.Keys("echo Space typed Enter");
        ASSERT_TRUE(sh.WaitFor("\ntyped")) << "the shell has a terminal in line mode: " << sh.Capture();

        sh.Run("fg");
        ASSERT_TRUE(sh.WaitFlag("alternate_on", "1")) << sh.Capture();
        ASSERT_TRUE(sh.WaitFor("Key codes")) << "drawn again: " << sh.Capture();
        sh.Keys("x");
        ASSERT_TRUE(sh.WaitFor("120  'x'")) << "a key without Enter: raw mode again: " << sh.Capture();
        EXPECT_EQ(sh.Capture().find("typed"), std::string::npos);
        sh.Keys("Q");
        if (target != Alone) {
            sh.Keys("z");
            ASSERT_TRUE(sh.WaitFor("AFTER z")) << sh.Capture();
            EXPECT_NE(sh.Capture().find("PARENT p"), std::string::npos);
            kill(program, SIGTERM);
        }
        ASSERT_TRUE(sh.WaitFlag("alternate_on", "0")) << sh.Capture();
    }
}

// A child killed while it shows its screen: the parent takes the terminal again and shows
// the screen it had before the child, not what the child left.
TEST(RealTerminalChild, ParentTakesTheScreenBackFromAKilledChild) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    for (int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig);
        Tmux tmux("env -u CALVO_PCSTATE -u CALVO_SCREEN " + std::string(SCREEN_CHILD_DRIVER) + " " +
                  calvotest::SupportProgram("KEYSHOW.EXE").string() + " /KEEP");
        ASSERT_TRUE(tmux.WaitFor("PARENT")) << tmux.Capture();
        tmux.Keys("p");
        ASSERT_TRUE(tmux.WaitFor("Key codes")) << tmux.Capture();
        tmux.Keys("x");
        ASSERT_TRUE(tmux.WaitFor("120  'x'")) << tmux.Capture();
        int parent = std::stoi(tmux.Tm("display -p '#{pane_pid}'"));
        const int child = ShellTmux::ChildOf(parent);
        kill(child, sig);
        // The next key is for the parent: typed before the child is gone, the child could take it.
        ASSERT_TRUE(Eventually([&] { return kill(child, 0) != 0; })) << "the child ended";
        tmux.Keys("z");
        ASSERT_TRUE(tmux.WaitFor("AFTER z")) << tmux.Capture();
        std::string pane = tmux.Capture();
        EXPECT_EQ(pane.find("Key codes"), std::string::npos) << pane;
        EXPECT_NE(pane.find("PARENT p"), std::string::npos) << pane;
        EXPECT_EQ(tmux.Tm("display -p '#{alternate_on}'"), "1\n");
    }
}

// The browser ended by SIGTERM or SIGHUP runs its exit procedures: its swap file is gone, and
// the terminal is given back.
TEST(RealTerminalBrowser, TerminationRemovesTheSwapFile) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    auto swapFiles = [](const std::filesystem::path& dir) {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            std::string name = e.path().filename().string();
            for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (name.rfind("SWAP", 0) == 0 && name.size() > 4 && name.find(".$$$") != std::string::npos) ++n;
        }
        return n;
    };
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        calvotest::BrowserDrive drive;
        drive.file("DWG/HOUSE.DWG");
        drive.state("C:\\DWG\\");
        Tmux tmux("cd " + Quote(drive.c().string()) + " && exec env -u CALVO_PCSTATE -u CALVO_SCREEN -u NO_COLOR CALVO_VIDEO=colour CALVO_EMS_KB=0 CALVO_DRIVES=" +
                  Quote("C=" + drive.c().string()) + " " + Quote((drive.homeDir() / "CALVORIN.EXE").string()));
        ASSERT_TRUE(tmux.WaitFor("HOUSE")) << tmux.Capture();
        ASSERT_EQ(swapFiles(drive.homeDir()), 1) << "the browser keeps its swap file ready";
        kill(std::stoi(tmux.Tm("display -p '#{pane_pid}'")), sig);
        ASSERT_TRUE(tmux.WaitGivenBack()) << tmux.Capture();
        EXPECT_EQ(tmux.Tm("display -p '#{pane_dead_signal}'"), std::to_string(sig) + "\n");
        EXPECT_EQ(swapFiles(drive.homeDir()), 0);
        EXPECT_EQ(tmux.Capture().find("HOUSE"), std::string::npos);
    }
}

// The browser's file pane in tmux, key by key down past its last line and up past its first
// (so that it scrolls both ways), in colour and monochrome, on a terminal with REP and one
// without: after every key tmux shows exactly the headless run's screen after that key.
TEST(RealTerminalBrowser, FilePaneFramesShowTheHeadlessScreens) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    calvotest::BrowserDrive drive;
    const char* kinds[] = {"A-%03d.DWG", "HOUSE%02d.DWG", "DET%04d.DXF", "PLAN%d.BAK"};
    for (int i = 0; i < 30; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, kinds[i % 4], i * 7);
        drive.file(std::string("DWG/") + name, static_cast<std::size_t>(i * 37));
    }
    std::vector<std::string> keys = {"<Enter>"};
    for (int k = 0; k < 24; ++k) keys.push_back("<Down>");
    for (int k = 0; k < 22; ++k) keys.push_back("<Up>");
    std::string script;
    for (std::size_t k = 0; k < keys.size(); ++k) script += keys[k] + "<snap k" + std::to_string(k) + ">";
    for (const char* video : {"colour", "mono"}) {
        calvotest::RunOptions o;
        o.hostProgram = (drive.homeDir() / "CALVORIN.EXE").string();
        o.keys = script;
        o.drivesSetting = "C=" + drive.c().string();
        o.env["CALVO_VIDEO"] = video;
        o.hostCwd = drive.c().string();
        drive.state("C:\\DWG\\");
        auto headless = calvotest::RunHeadless(o);
        ASSERT_TRUE(headless.has("k" + std::to_string(keys.size() - 1))) << headless.stderrText;
        for (const char* term : {"xterm-256color", "tmux-256color"}) {
            SCOPED_TRACE(std::string(video) + " on " + term);
            drive.state("C:\\DWG\\");
            Tmux tmux("cd " + Quote(drive.c().string()) +
                      " && exec env -u CALVO_PCSTATE -u CALVO_SCREEN -u NO_COLOR -u CALVO_KEYS TERM=" + term +
                      " CALVO_VIDEO=" + video + " CALVO_EMS_KB=0 CALVO_DRIVES=" + Quote("C=" + drive.c().string()) +
                      " " + Quote((drive.homeDir() / "CALVORIN.EXE").string()));
            ASSERT_TRUE(tmux.WaitFor("Drawing Browser")) << tmux.Capture();
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const auto& snap = headless.snap("k" + std::to_string(k));
                tmux.Keys(keys[k] == "<Enter>" ? "Enter" : keys[k] == "<Down>" ? "Down" : "Up");
                std::string difference;
                bool same = Eventually([&] {
                    difference = PaneDifference(tmux.Capture(true), snap, std::string(video) == "mono");
                    return difference.empty();
                });
                ASSERT_TRUE(same) << "after key " << k << " (" << keys[k] << "): " << difference << "\n" << tmux.Capture();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, RealTerminal,
                         ::testing::Values(Variant{"colour", false}, Variant{"mono", true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
