// Runs one program once, as a fresh process, and prints what it cost:
//   WALL_US CPU_US PEAK_RSS_KB BYTES EXIT
// CPU is the user and system time of the program and all its threads (and of the children it
// waited for), from wait4; PEAK_RSS_KB its peak resident memory; BYTES what it wrote to the
// terminal since the last `mark`; EXIT its exit status (128+N when signal N ended it).
//
//   bench_time [--pty COLS ROWS] [STEP...] -- PROGRAM ARGS...
//
// Without --pty the program runs with standard input and output on /dev/null and is timed to
// its end. In a pseudo terminal the steps drive it, as a person at the keyboard would:
//   see=TEXT[&TEXT...]  wait until every text has come out (after what earlier steps saw)
//   type=BYTES          type the bytes (\e \r \n \t \\ \xHH); writes while reading its output
//   quiet=MS            wait until the program has been silent for MS ms; the clock stops at
//                       its last byte
//   reply=MS            wait for the first byte of an answer, then as quiet=MS
//   mark                count time and bytes from here on only
//   exit                wait until the program ends (the clock stops at its end)
// The clock runs from the start; `see` and `quiet` stop it and the next `type` starts it
// again, so the time that this tool takes between seeing and typing is never counted. After
// the last step a program still running gets SIGTERM, and its terminal is drained until it
// has gone, so that its CPU time and memory are those of the whole run.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int StepTimeoutMs = 120000;

std::vector<std::string> SplitTexts(const std::string& s) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = s.find('&', from);
        parts.push_back(s.substr(from, at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        switch (c) {
            case 'e': out += '\x1b'; break;
            case 'r': out += '\r'; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'x':
                out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
                break;
            default: out += c; break;
        }
    }
    return out;
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

long long CpuMicros(const rusage& ru) {
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000LL + ru.ru_utime.tv_usec + ru.ru_stime.tv_usec;
}

int ExitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void Report(Clock::duration wall, const rusage& ru, long long bytes, int status) {
    std::printf("%.0f %lld %ld %lld %d\n", Micros(wall), CpuMicros(ru), ru.ru_maxrss, bytes, ExitCode(status));
}

// The program in a pseudo terminal, driven by the steps.
class PtyRun {
public:
    PtyRun(int master, pid_t pid, Clock::time_point start) : master_(master), pid_(pid), runningSince_(start) {}

    bool See(const std::string& wanted) {
        std::vector<std::string> texts = SplitTexts(wanted);
        std::vector<bool> seen(texts.size(), false);
        const std::size_t from = searchFrom_;
        for (;;) {
            bool all = true;
            for (std::size_t m = 0; m < texts.size(); ++m) {
                if (!seen[m]) {
                    auto at = text_.find(texts[m], from);
                    if (at != std::string::npos) {
                        seen[m] = true;
                        searchFrom_ = std::max(searchFrom_, at + texts[m].size());
                    }
                }
                all = all && seen[m];
            }
            if (all) break;
            if (!ReadSome(StepTimeoutMs)) return Fail("see=" + wanted);
        }
        StopClock(Clock::now());
        return true;
    }

    bool Type(const std::string& typed) {
        StartClock();
        const std::string bytes = appCursorKeys_ ? AsApplicationKeys(typed) : typed;
        std::size_t done = 0;
        while (done < bytes.size()) {
            pollfd p{master_, POLLIN | POLLOUT, 0};
            if (poll(&p, 1, StepTimeoutMs) <= 0) return Fail("type");
            if (p.revents & POLLIN) {
                if (!ReadSome(0)) return Fail("type");
            } else if (p.revents & POLLOUT) {
                ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno != EAGAIN) return Fail("type");
                if (n > 0) done += static_cast<std::size_t>(n);
            } else {
                return Fail("type");
            }
        }
        return true;
    }

    // quiet=MS, and reply=MS: the same after waiting for the first byte of an answer.
    bool Quiet(int ms, bool reply) {
        if (reply && !ReadSome(StepTimeoutMs)) return Fail("reply");
        while (ReadSome(ms)) {
        }
        StopClock(lastOutput_);  // no output since the clock started: nothing is counted
        return true;
    }

    void Mark() {
        total_ = {};
        bytesBase_ = bytes_;
        StartClock();
    }

    bool Exit() {
        auto deadline = Clock::now() + std::chrono::milliseconds(StepTimeoutMs);
        while (!Reap(false)) {
            if (Clock::now() > deadline) return Fail("exit");
            ReadSome(10);
        }
        StopClock(endedAt_);
        return true;
    }

    // Ends the program if it still runs and prints the figures.
    int Finish(bool ok) {
        if (!Reap(false)) {
            kill(pid_, SIGTERM);
            for (int waited = 0; waited < 500 && !Reap(false); ++waited) ReadSome(10);
            if (!Reap(false)) {
                kill(pid_, SIGKILL);
                Reap(true);
            }
        }
        close(master_);
        if (!ok) return 1;
        Report(total_, usage_, bytes_ - bytesBase_, status_);
        return 0;
    }

private:
    // Reads what has come out within `ms`; false when nothing came (or the program ended).
    bool ReadSome(int ms) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        char buf[65536];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n < 0 && errno == EAGAIN) return false;
        if (n <= 0) {
            Reap(false);
            return false;
        }
        lastOutput_ = Clock::now();
        const std::size_t scanFrom = out_.size() > 8 ? out_.size() - 8 : 0;
        out_.append(buf, static_cast<std::size_t>(n));
        NoteCursorKeyMode(scanFrom);
        ExpandRepeats();
        bytes_ += n;
        return true;
    }

    // The output as `see` looks for it: a repeat ("ESC [ n b") written out as the n copies
    // of the character before it that a terminal shows, so that a text comes out as such
    // whether or not the program sent part of it as a repeat.
    void ExpandRepeats() {
        while (expanded_ < out_.size()) {
            if (out_[expanded_] == '\x1b' && expanded_ + 1 < out_.size() && out_[expanded_ + 1] == '[') {
                std::size_t end = expanded_ + 2;
                while (end < out_.size() && std::isdigit(static_cast<unsigned char>(out_[end]))) ++end;
                if (end == out_.size()) return;  // the rest of it comes with the next read
                if (out_[end] == 'b' && end > expanded_ + 2 && !text_.empty()) {
                    text_.append(static_cast<std::size_t>(std::atoi(out_.c_str() + expanded_ + 2)), text_.back());
                    expanded_ = end + 1;
                    continue;
                }
            }
            text_ += out_[expanded_++];
        }
    }

    // As a terminal does: after "ESC [ ? 1 h" (cursor keys in application mode, as curses
    // programs ask) the arrow keys, Home and End are sent as "ESC O x" instead of "ESC [ x".
    void NoteCursorKeyMode(std::size_t from) {
        for (std::size_t at = from; (at = out_.find("\x1b[?1", at)) != std::string::npos; ++at) {
            if (at + 5 >= out_.size()) break;
            if (out_[at + 5] == 'h') appCursorKeys_ = true;
            if (out_[at + 5] == 'l') appCursorKeys_ = false;
        }
    }
    static std::string AsApplicationKeys(const std::string& keys) {
        std::string out = keys;
        for (std::size_t at = 0; (at = out.find("\x1b[", at)) != std::string::npos; ++at)
            if (at + 2 < out.size() && std::strchr("ABCDHF", out[at + 2])) out[at + 1] = 'O';
        return out;
    }

    bool Reap(bool block) {
        if (reaped_) return true;
        int status = 0;
        pid_t r = wait4(pid_, &status, block ? 0 : WNOHANG, &usage_);
        if (r != pid_) return false;
        reaped_ = true;
        status_ = status;
        endedAt_ = Clock::now();
        return true;
    }

    void StartClock() {
        if (!running_) {
            running_ = true;
            runningSince_ = Clock::now();
        }
    }
    void StopClock(Clock::time_point at) {
        if (running_) {
            total_ += std::max(at, runningSince_) - runningSince_;
            running_ = false;
        }
    }
    bool Fail(const std::string& step) {
        std::fprintf(stderr, "bench_time: step %s did not complete%s; output so far ends with:\n%s\n", step.c_str(),
                     reaped_ ? " (the program ended)" : "",
                     out_.substr(out_.size() > 600 ? out_.size() - 600 : 0).c_str());
        return false;
    }

    int master_;
    pid_t pid_;
    std::string out_;
    std::string text_;          // out_ with repeats written out, where `see` looks
    std::size_t expanded_ = 0;  // how much of out_ is in text_
    std::size_t searchFrom_ = 0;  // in text_
    long long bytes_ = 0, bytesBase_ = 0;
    bool running_ = true, reaped_ = false, appCursorKeys_ = false;
    Clock::time_point runningSince_, lastOutput_{}, endedAt_{};
    Clock::duration total_{};
    rusage usage_{};
    int status_ = 0;
};

int RunPlain(char** command) {
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 2;
    }
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        execvp(command[0], command);
        std::perror("exec");
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    Report(Clock::now() - t0, ru, 0, status);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int k = 1;
    winsize ws{};
    bool pty = false;
    if (k + 2 < argc && std::strcmp(argv[k], "--pty") == 0) {
        pty = true;
        ws.ws_col = static_cast<unsigned short>(std::atoi(argv[k + 1]));
        ws.ws_row = static_cast<unsigned short>(std::atoi(argv[k + 2]));
        k += 3;
    }
    std::vector<std::string> steps;
    for (; k < argc && std::strcmp(argv[k], "--") != 0; ++k) steps.push_back(argv[k]);
    if (k + 1 >= argc || (!pty && !steps.empty())) {
        std::fprintf(stderr, "usage: bench_time [--pty COLS ROWS] [STEP...] -- PROGRAM ARGS...\n");
        return 2;
    }
    char** command = argv + k + 1;
    if (!pty) return RunPlain(command);

    int master = -1;
    auto t0 = Clock::now();
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("forkpty");
        return 2;
    }
    if (pid == 0) {
        execvp(command[0], command);
        std::perror("exec");
        _exit(127);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    PtyRun run(master, pid, t0);
    bool ok = true;
    for (const std::string& step : steps) {
        auto value = [&](const char* key) { return step.substr(std::strlen(key)); };
        if (step.rfind("see=", 0) == 0) {
            ok = run.See(value("see="));
        } else if (step.rfind("type=", 0) == 0) {
            ok = run.Type(Unescape(value("type=")));
        } else if (step.rfind("quiet=", 0) == 0) {
            ok = run.Quiet(std::atoi(value("quiet=").c_str()), false);
        } else if (step.rfind("reply=", 0) == 0) {
            ok = run.Quiet(std::atoi(value("reply=").c_str()), true);
        } else if (step == "mark") {
            run.Mark();
        } else if (step == "exit") {
            ok = run.Exit();
        } else {
            std::fprintf(stderr, "bench_time: unknown step %s\n", step.c_str());
            ok = false;
        }
        if (!ok) break;
    }
    return run.Finish(ok);
}
