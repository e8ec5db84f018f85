// Bytes that a full-screen program sends to its terminal per key: the program runs in an 80 x
// 25 pseudo terminal (TERM=xterm-256color); once its output has settled, the tool types the
// first keys, then N times the repeated key, each once the output has settled again, and
// prints the bytes that followed each repeated key and their mean.
//   render_ptykeys N FIRST REPEATED -- PROGRAM ARGS...
// FIRST and REPEATED are byte strings with \e, \r and \t for ESC, CR and Tab. With
// PTYKEYS_MARGINS=1 the tool answers as a terminal with left and right margins (xterm) does:
// the mode query with "mode reset" and the device attributes.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Unescape(const char* s) {
    std::string out;
    for (; *s; ++s) {
        if (*s == '\\' && s[1]) {
            ++s;
            out += *s == 'e' ? '\x1b' : *s == 'r' ? '\r' : *s == 't' ? '\t' : *s;
        } else {
            out += *s;
        }
    }
    return out;
}

bool g_answer = false;

// Reads until nothing has come for settleMs; the bytes read.
long Settle(int fd, int settleMs) {
    long total = 0;
    char buf[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, settleMs) <= 0) return total;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return total;
        total += n;
        if (g_answer && std::string(buf, static_cast<std::size_t>(n)).find("\x1b[?69$p") != std::string::npos) {
            const char answer[] = "\x1b[?69;2$y\x1b[?62;22c";
            (void)!write(fd, answer, sizeof answer - 1);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || std::strcmp(argv[4], "--") != 0) {
        std::fprintf(stderr, "usage: render_ptykeys N FIRST REPEATED -- PROGRAM ARGS...\n");
        return 2;
    }
    int n = std::atoi(argv[1]);
    const char* margins = std::getenv("PTYKEYS_MARGINS");
    g_answer = margins && std::strcmp(margins, "1") == 0;
    std::string first = Unescape(argv[2]), repeated = Unescape(argv[3]);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return 2;
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        execvp(argv[5], argv + 5);
        _exit(127);
    }
    constexpr int SettleMs = 300;
    Settle(master, SettleMs);
    if (!first.empty()) {
        (void)!write(master, first.data(), first.size());
        Settle(master, SettleMs);
    }
    long sum = 0;
    for (int i = 0; i < n; ++i) {
        (void)!write(master, repeated.data(), repeated.size());
        long bytes = Settle(master, SettleMs);
        std::printf("%ld ", bytes);
        sum += bytes;
    }
    std::printf("\nmean %.1f bytes per key over %d keys\n", n ? static_cast<double>(sum) / n : 0.0, n);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return 0;
}
