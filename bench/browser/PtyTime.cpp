// Times a full-screen program in a pseudo terminal of a given size: from the start to the
// moment its output holds the texts of the first stage, and after each Enter that the tool
// types to the texts of the next stage. Prints the summed microseconds and the program's peak
// resident memory in KB, then ends the program.
//   ptytime COLS ROWS STAGE... -- PROGRAM ARGS...
// A stage is one or more texts joined by "&", all of which must have appeared.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = s.find('&', from);
        parts.push_back(s.substr(from, at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

long PeakKb(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: ptytime COLS ROWS STAGE... -- PROGRAM ARGS...\n");
        return 2;
    }
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(std::atoi(argv[1]));
    ws.ws_row = static_cast<unsigned short>(std::atoi(argv[2]));
    std::vector<std::vector<std::string>> stages;
    int k = 3;
    for (; k < argc && std::strcmp(argv[k], "--") != 0; ++k) stages.push_back(Split(argv[k]));
    if (k + 1 >= argc || stages.empty()) {
        std::fprintf(stderr, "ptytime: no program or no stage\n");
        return 2;
    }
    char** command = argv + k + 1;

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

    std::string out;
    std::size_t searchFrom = 0;
    Clock::duration total{};
    auto stageStart = t0;
    long peak = -1;
    bool ok = true;
    for (std::size_t s = 0; s < stages.size() && ok; ++s) {
        std::vector<bool> seen(stages[s].size(), false);
        std::size_t stageFrom = searchFrom;
        for (;;) {
            bool all = true;
            for (std::size_t m = 0; m < stages[s].size(); ++m) {
                if (!seen[m]) {
                    auto at = out.find(stages[s][m], stageFrom);
                    if (at != std::string::npos) {
                        seen[m] = true;
                        searchFrom = std::max(searchFrom, at + stages[s][m].size());
                    }
                }
                all = all && seen[m];
            }
            if (all) break;
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) {
                std::fprintf(stderr, "ptytime: timed out waiting for stage %zu\n", s + 1);
                ok = false;
                break;
            }
            char buf[65536];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) {
                std::fprintf(stderr, "ptytime: the program ended before stage %zu\n", s + 1);
                ok = false;
                break;
            }
            out.append(buf, static_cast<std::size_t>(n));
        }
        if (!ok) break;
        total += Clock::now() - stageStart;
        if (s + 1 < stages.size()) {
            stageStart = Clock::now();
            (void)!write(master, "\r", 1);
        }
    }
    peak = PeakKb(pid);
    kill(pid, SIGTERM);
    // Drain until the program has gone, so that it can give the terminal back.
    for (int waited = 0; waited < 200; ++waited) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10) > 0) {
            char buf[65536];
            if (read(master, buf, sizeof buf) <= 0) usleep(1000);
        }
        if (waited == 199) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    close(master);
    if (!ok) return 1;
    std::printf("%lld %ld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(total).count()),
                peak);
    return 0;
}
