// The terminal presenter in a real terminal: KEYSHOW runs in tmux at 80 x 25, keys are sent
// as a terminal sends them, and the pane must show what the headless snapshot of the same
// keys shows; afterwards the terminal must be as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

namespace {

using namespace std::chrono_literals;

// Wraps s in single quotes so that a shell passes it on unchanged. A quote inside closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

// Returns what the command writes to standard output. A failed popen gives an empty string and the
// exit status is dropped, so callers can judge only by the text.
std::string Run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// Splits at newlines and drops them. A final newline adds no empty line, but empty lines inside
// stay: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

std::string RightTrimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Each object has a tmux server of its own, on a socket in its own temporary directory, apart from
// the user's sessions. The destructor body kills the server before the members, and with them the
// directory, are destroyed.
class Tmux {
public:
    explicit Tmux(const std::string& command) {
        socket_ = (dir_.path() / "sock").string();
        // /dev/null keeps the user's configuration out. With the status line off, no row is lost
        // to it; remain-on-exit keeps the dead pane, so that its exit status and screen can still
        // be asked for.
        Tm("-f /dev/null new-session -d -x 80 -y 25 " + Quote(command) +
           " \\; set -g status off \\; set -g remain-on-exit on");
    }
    ~Tmux() { Tm("kill-server"); }
    std::string Tm(const std::string& args) {
        // args goes to the shell as it stands, so the caller quotes what needs it. Errors from
        // tmux come back in the result and so show up in failure messages.
        return Run("LANG=C.UTF-8 tmux -u -S " + Quote(socket_) + " " + args + " 2>&1");
    }
    void Keys(const std::string& keys) { Tm("send-keys " + keys); }
    std::string Capture(bool attributes = false) { return Tm(std::string("capture-pane -p") + (attributes ? " -e" : "")); }
    // Polls for up to 10 s. Text already on the screen counts at once, so wait for something that
    // only the keys just sent can bring.
    bool WaitFor(const std::string& text) {
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
            if (Capture().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    bool WaitDead() {
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
            // A test for a leading "1", because the answer ends in a newline.
            if (Tm("display -p '#{pane_dead}'").rfind("1", 0) == 0) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

private:
    calvotest::TempDir dir_;
    std::string socket_;
};

struct Variant {
    const char* name;
    bool noColour;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class RealTerminal : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    }
    std::string Command() const {
        // Clears these variables first, so that the tester's own environment cannot change the
        // run.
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

    Tmux tmux(Command());
    ASSERT_TRUE(tmux.WaitFor("Key codes")) << tmux.Capture();
    tmux.Keys("M-c");
    tmux.Keys("F1 IC DC NPage");
    tmux.Keys("Escape");
    std::this_thread::sleep_for(300ms);  // Esc alone is Esc only after a pause
    tmux.Keys("C-c q Home F10 M-z");
    // Alt-Z is the last key sent, so its line shows that the keys before it have been read.
    ASSERT_TRUE(tmux.WaitFor("Alt-Z")) << tmux.Capture();

    std::vector<std::string> pane = Lines(tmux.Capture());
    // Guards the indexing below if the capture has fewer than 25 lines.
    pane.resize(25);
    for (int r = 1; r <= 25; ++r)
        EXPECT_EQ(RightTrimmed(pane[r - 1]), RightTrimmed(snap.row(r))) << "row " << r;

    // The codes as the program read them.
    const char* expected[] = {"0 46  Alt-C", "0 59  F1", "0 82  Ins", "0 83  Del", "0 81  PgDn",
                              "27  Esc", "3  Ctrl-C", "113  'q'", "0 71  Home", "0 68  F10", "0 44  Alt-Z"};
    // Key i is on row 5 + i, from Alt-C on row 5 to Alt-Z on row 15. Only as many characters as
    // expected[i] has are compared.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(snap.text(21, 5 + i, static_cast<int>(std::string(expected[i]).size())), expected[i]);

    std::string attrs = tmux.Capture(true);
    if (GetParam().noColour) {
        // Monochrome: bold, blink, reverse and nothing else.
        for (const char* colour : {"[44m", ";44m", "[34m", "[97m", "[46m"})
            EXPECT_EQ(attrs.find(colour), std::string::npos) << colour;
        EXPECT_NE(attrs.find("7m"), std::string::npos);
    } else {
        // DOS and the terminal swap the red and blue bits: DOS 1 is colour 4, and 40 + 4 gives the
        // background code 44.
        EXPECT_NE(attrs.find("44m"), std::string::npos) << "blue background (DOS 1) is terminal colour 4";
        EXPECT_NE(attrs.find("41m"), std::string::npos) << "red background (DOS 4) is terminal colour 1";
    }
    EXPECT_NE(attrs.find("5m"), std::string::npos) << "the blink bit";

    // Ctrl-C did not end it; Q does, and the terminal is given back as it was.
    tmux.Keys("Q");
    ASSERT_TRUE(tmux.WaitDead());
    // A normal exit fills only the first field, giving "0"; death by SIGTERM would fill only the
    // second, giving "15".
    EXPECT_EQ(tmux.Tm("display -p '#{pane_dead_status}#{pane_dead_signal}'"), "0\n");
    EXPECT_EQ(tmux.Capture().find("KEYSHOW"), std::string::npos) << "left the alternate screen";
    EXPECT_EQ(tmux.Tm("display -p '#{alternate_on}'"), "0\n");
}

TEST_P(RealTerminal, TerminationGivesTheTerminalBack) {
    Tmux tmux(Command());
    ASSERT_TRUE(tmux.WaitFor("Key codes")) << tmux.Capture();
    std::string pid = tmux.Tm("display -p '#{pane_pid}'");
    // Must hold before the kill: a pid of 0 would signal the test's own process group.
    ASSERT_GT(std::stoi(pid), 0);
    kill(std::stoi(pid), SIGTERM);
    ASSERT_TRUE(tmux.WaitDead());
    EXPECT_EQ(tmux.Capture().find("KEYSHOW"), std::string::npos);
    EXPECT_EQ(tmux.Tm("display -p '#{alternate_on}'"), "0\n");
}

// The lambda's result ends the test name, as in
// Modes/RealTerminal.TerminationGivesTheTerminalBack/mono, so the names must differ and hold no
// blanks.
INSTANTIATE_TEST_SUITE_P(Modes, RealTerminal,
                         ::testing::Values(Variant{"colour", false}, Variant{"mono", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
