// A full directory search of a directory of 50000 host entries with long names (most of them
// needing an alias), once on a fresh listing cache and once more after the directory changed,
// each against `find DIR -maxdepth 1 -printf '%s %T@ %m\n'` in the same run.
//
//   listing_bench [WORKDIR [ENTRIES]]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Internal.h"
#include "dos/Dos.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double CpuSeconds(int who) {
    struct rusage ru;
    getrusage(who, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}
double findCpu = 0, layerCpu = 0;

double TimeFind(const fs::path& dir) {
    auto a = Clock::now();
    double c0 = CpuSeconds(RUSAGE_CHILDREN);
    pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
        execlp("find", "find", dir.c_str(), "-maxdepth", "1", "-printf", "%s %T@ %m\n", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    auto b = Clock::now();
    findCpu += CpuSeconds(RUSAGE_CHILDREN) - c0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "find failed\n");
        std::exit(1);
    }
    return Seconds(a, b);
}

// One whole search as a program makes it; the sum keeps the work from being optimised away.
double TimeListing(long& count, long long& sum) {
    auto a = Clock::now();
    double c0 = CpuSeconds(RUSAGE_SELF);
    pc::SearchRec s;
    count = 0;
    sum = 0;
    pc::FindFirst("C:\\BIG\\*.*", pc::AnyFile, s);
    while (pc::DosError == 0) {
        ++count;
        sum += s.Size + s.Time + s.Attr + s.Name.size();
        pc::FindNext(s);
    }
    double t = Seconds(a, Clock::now());
    layerCpu += CpuSeconds(RUSAGE_SELF) - c0;
    return t;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "calvo-listing-bench";
    long entries = argc > 2 ? std::atol(argv[2]) : 50000;
    fs::path big = work / "big";
    if (!fs::exists(big / ".complete")) {
        fs::remove_all(work);
        fs::create_directories(big);
        for (long i = 0; i < entries; ++i) {
            char name[96];
            // Most names are long and need an alias; every tenth is a valid 8.3 name.
            if (i % 10 == 0)
                std::snprintf(name, sizeof name, "F%07ld.DWG", i);
            else
                std::snprintf(name, sizeof name, "Drawing revision %06ld of the north wing.dwg", i);
            std::ofstream(big / name) << i;
        }
        std::ofstream(big / ".complete");
    }
    std::string drives = "C=" + work.string();
    setenv("CALVO_DRIVES", drives.c_str(), 1);
    unsetenv("CALVO_DOSSTATE");
    char* args[] = {argv[0], nullptr};

    TimeFind(big);  // warm the host's caches for both
    findCpu = 0;
    const int rounds = 5;
    std::vector<double> findFirst, layerFirst, findChanged, layerChanged;
    long count = 0;
    long long sum = 0;
    for (int r = 0; r < rounds; ++r) {
        pc::detail::StartDos(1, args);  // a fresh program: nothing cached
        findFirst.push_back(TimeFind(big));
        layerFirst.push_back(TimeListing(count, sum));
        // The directory changes: one entry more, so the cached listing is stale.
        std::ofstream(big / ("added entry number " + std::to_string(r) + ".txt")) << r;
        usleep(50000);  // past the time-stamp granularity, as a user's next key would be
        findChanged.push_back(TimeFind(big));
        layerChanged.push_back(TimeListing(count, sum));
    }
    for (int r = 0; r < rounds; ++r) fs::remove(big / ("added entry number " + std::to_string(r) + ".txt"));

    double ff = Median(findFirst), lf = Median(layerFirst), fc = Median(findChanged), lc = Median(layerChanged);
    std::printf("entries listed: %ld (checksum %lld)\n", count, sum);
    std::printf("first listing:   layer %.1f ms, find %.1f ms, ratio %.2f\n", lf * 1e3, ff * 1e3, lf / ff);
    std::printf("after a change:  layer %.1f ms, find %.1f ms, ratio %.2f\n", lc * 1e3, fc * 1e3, lc / fc);
    std::printf("processor time, all rounds: layer %.0f ms, find %.0f ms (the layer looks at a large\n"
                "directory on several threads)\n", layerCpu * 1e3, findCpu * 1e3);
    std::printf("ratio %.2f (target at most 1.50)\n", (lf + lc) / (ff + fc));
    return 0;
}
