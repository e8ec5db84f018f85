// A full directory search of a directory of 50000 host entries named as users name drawings
// (numbered names, mixed-case names with ten extensions, long names with blanks), each round
// in a fresh process that has never listed it (its aliases are given afresh), against
// `find DIR -maxdepth 1 -printf '%s %T@ %m\n'` in the same run, rounds interleaved. Wall and
// processor time of both are printed.
//
//   listing_bench [WORKDIR [ENTRIES [ROUNDS]]]
//   listing_bench --list DOSMASK     (one search, in this process: what each round runs)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Internal.h"
#include "dos/Dos.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Times {
    double wall = 0, cpu = 0;
};

// Runs a program to its end with standard output thrown away: its wall and processor time.
Times Run(const std::vector<std::string>& argv) {
    struct rusage before, after;
    getrusage(RUSAGE_CHILDREN, &before);
    auto a = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
        std::vector<char*> args;
        for (const auto& s : argv) args.push_back(const_cast<char*>(s.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Times t;
    t.wall = std::chrono::duration<double>(Clock::now() - a).count();
    getrusage(RUSAGE_CHILDREN, &after);
    auto sec = [](const timeval& v) { return v.tv_sec + v.tv_usec / 1e6; };
    t.cpu = sec(after.ru_utime) - sec(before.ru_utime) + sec(after.ru_stime) - sec(before.ru_stime);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        std::exit(1);
    }
    return t;
}

int ListOnce(const char* mask, char* self) {
    char* args[] = {self, nullptr};
    pc::detail::StartDos(1, args);
    pc::SearchRec s;
    long count = 0;
    long long sum = 0;
    pc::FindFirst(mask, pc::AnyFile, s);
    while (pc::DosError == 0) {
        ++count;
        sum += s.Size + s.Time + s.Attr + static_cast<long long>(s.Name.size());
        pc::FindNext(s);
    }
    std::printf("%ld entries (checksum %lld)\n", count, sum);
    return count > 0 ? 0 : 1;
}

// Names as users give them; the same set for the same count on every machine.
void MakeFixture(const fs::path& big, long entries) {
    const char* exts[] = {"dwg", "DWG", "dxf", "bak", "Dwl", "txt", "lsp", "scr", "pgp", "shx"};
    const char* words[] = {"Plan", "Section", "Elevation", "Detail", "Site", "Roof"};
    std::mt19937 rnd(13);
    fs::create_directories(big);
    for (long i = 0; i < entries; ++i) {
        char name[96];
        switch (i % 3) {
        case 0: std::snprintf(name, sizeof name, "file%05ld.dwg", i); break;
        case 1: std::snprintf(name, sizeof name, "%s%ld.%s", words[rnd() % 6], i, exts[i % 10]); break;
        default:
            std::snprintf(name, sizeof name, "%s revision %ld of the North Wing.%s", words[rnd() % 6], i, exts[i % 10]);
        }
        std::ofstream(big / name) << i;
    }
    std::ofstream(big / ".complete");
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--list") return ListOnce(argv[2], argv[0]);
    fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "calvo-listing-bench";
    long entries = argc > 2 ? std::atol(argv[2]) : 50000;
    int rounds = argc > 3 ? std::atoi(argv[3]) : 7;
    fs::path big = work / "big";
    if (!fs::exists(big / ".complete") || std::distance(fs::directory_iterator(big), {}) != entries + 1) {
        fs::remove_all(work);
        MakeFixture(big, entries);
    }
    setenv("CALVO_DRIVES", ("C=" + work.string()).c_str(), 1);
    unsetenv("CALVO_DOSSTATE");
    unsetenv("CALVO_DOSNAMES");
    std::vector<std::string> layer = {argv[0], "--list", "C:\\BIG\\*.*"};
    std::vector<std::string> find = {"find", big.string(), "-maxdepth", "1", "-printf", "%s %T@ %m\n"};
    Run(find);  // warm the host's caches for both
    Run(layer);
    std::vector<double> lw, lc, fw, fc;
    for (int r = 0; r < rounds; ++r) {
        Times f = Run(find), l = Run(layer);
        fw.push_back(f.wall);
        fc.push_back(f.cpu);
        lw.push_back(l.wall);
        lc.push_back(l.cpu);
    }
    std::printf("listing of %ld entries, fresh process, median of %d interleaved rounds\n", entries, rounds);
    std::printf("  wall: layer %7.1f ms, find %7.1f ms, ratio %.2f (target at most 1.20)\n", Median(lw) * 1e3,
                Median(fw) * 1e3, Median(lw) / Median(fw));
    std::printf("  CPU:  layer %7.1f ms, find %7.1f ms, ratio %.2f (target at most 1.20)\n", Median(lc) * 1e3,
                Median(fc) * 1e3, Median(lc) / Median(fc));
    return 0;
}
