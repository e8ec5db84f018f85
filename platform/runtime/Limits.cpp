// The host's limits at a program's start, and what the program does when they are reached:
// open descriptors (ulimit -n) and memory (ulimit -v).
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <typeinfo>

#include "Internal.h"
#include "runtime/IoResult.h"

namespace pc::detail {
namespace {

// Given back when the host refuses memory, so that the terminal can still be given back and
// the reason said; small enough to come from the heap, which takes it back for the next
// small allocations.
char* memoryReserve = nullptr;

void OutOfMemory() {
    delete[] memoryReserve;
    memoryReserve = nullptr;
    std::set_new_handler(nullptr);  // a second refusal is the run time's own
    RunError(HeapOverflow, "out of memory: the host gives this program no more (ulimit -v)");
}

// Anything else that would end the program without a word: the terminal first, then why.
[[noreturn]] void Terminated() {
    ShutdownScreen();
    const char* what = "an unexpected end";
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            what = x.what();
        } catch (...) {
        }
    }
    std::fprintf(stderr, "%s: stopped by an internal fault: %s\n", program_invocation_short_name,
                 ShownText(what, 200).c_str());
    std::abort();
}

}  // namespace

void TakeLimits() {
    memoryReserve = new char[MemoryReserveBytes];
    std::set_new_handler(OutOfMemory);
    std::set_terminate(Terminated);
    // A soft limit below what the program needs is raised towards the hard one (only that far:
    // children inherit it); too few even so, and the program is refused before it takes the
    // terminal.
    struct rlimit files {};
    const auto needed = static_cast<rlim_t>(NeededDescriptors);
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= needed) return;
    files.rlim_cur = files.rlim_max < needed ? files.rlim_max : needed;
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur >= needed) return;
    std::fprintf(stderr, "%s: the host lets this program have %d files open at once (ulimit -n); it needs %d\n",
                 program_invocation_short_name, static_cast<int>(files.rlim_cur), NeededDescriptors);
    std::exit(TooManyOpenFiles);
}

// Descriptors are given lowest first: one among the last of the limit leaves at most that
// many free. The limit is asked each time, as a program may change it.
bool InLayersReserve(int fd) {
    struct rlimit files {};
    return getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY &&
           static_cast<rlim_t>(fd) + ReservedDescriptors >= files.rlim_cur;
}

}  // namespace pc::detail
