/*
 * One mapped PcState serves the whole process through State(). AttachState takes over the segment
 * named in the environment or creates and exports a new one, while a process that never attached
 * gets a private state on first use. Only a fresh state is initialised; an inherited one keeps its
 * screen, keys and script position.
 */
#include "machine/PcState.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace pc::detail {
namespace {

PcState* g_state = nullptr;
bool g_outermost = false;

// Zeroing gives the empty key ring, the cursor at the top left and all flags off; only fields
// whose start value is not zero are set after it.
void InitFresh(PcState& s) {
    std::memset(&s, 0, sizeof s);
    s.magic = PcStateMagic;
    s.size = sizeof(PcState);
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Time and process id are mixed so that runs differ; a child compares this id with the one in
    // CALVO_PCSTATE.
    s.runId = (static_cast<std::uint64_t>(ts.tv_sec) << 20) ^ static_cast<std::uint64_t>(ts.tv_nsec) ^
              (static_cast<std::uint64_t>(getpid()) << 40);
    s.creatorPid = getpid();
    // A blank (20h) in light grey on black (07h).
    for (auto& cell : s.video) cell = 0x0720;
    s.videoMode = 3;
    s.cursorStart = 6;
    s.cursorEnd = 7;
    s.shown.valid = false;
    // Zero would be a valid column, row, visibility or attribute, so unknown needs -1.
    s.shown.column = s.shown.row = -1;
    s.shown.cursorVisible = -1;
    s.shown.sgr = -1;
}

// CALVO_PCSTATE is "FD:RUNID"; the descriptor must be open, of our size, and carry the id.
PcState* TryInherited() {
    const char* v = std::getenv("CALVO_PCSTATE");
    if (!v || !*v) return nullptr;
    int fd = -1;
    unsigned long long id = 0;
    if (std::sscanf(v, "%d:%llx", &fd, &id) != 2 || fd < 0) return nullptr;
    struct stat st{};
    // The size is checked before mapping, because touching pages past the end of a shorter file
    // would raise SIGBUS.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size != static_cast<off_t>(sizeof(PcState)))
        return nullptr;
    void* p = mmap(nullptr, sizeof(PcState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return nullptr;
    auto* s = static_cast<PcState*>(p);
    // The descriptor number may by now belong to some other file of the same size. The id ties the
    // segment to the run that exported it, and the mapping is undone on a mismatch.
    if (s->magic != PcStateMagic || s->size != sizeof(PcState) || s->runId != id) {
        munmap(p, sizeof(PcState));
        return nullptr;
    }
    return s;
}

}  // namespace

PcState& State() {
    if (!g_state) CreatePrivateState();
    return *g_state;
}
bool StateAttached() { return g_state != nullptr; }
bool Outermost() { return g_outermost; }

void AttachState() {
    // A second call changes nothing, so attachCount rises once per attached process.
    if (g_state) return;
    if (PcState* s = TryInherited()) {
        g_state = s;
        g_outermost = false;
        ++s->attachCount;
        return;
    }
    // The descriptor stays open across exec (no close-on-exec): children inherit it.
    int fd = memfd_create("calvo-pcstate", 0);
    // A new memfd has length 0; it must get its full size before the mapping is used.
    if (fd < 0 || ftruncate(fd, sizeof(PcState)) != 0) {
        std::fprintf(stderr, "cannot create the shared PC state\n");
        std::exit(255);
    }
    void* p = mmap(nullptr, sizeof(PcState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        std::fprintf(stderr, "cannot map the shared PC state\n");
        std::exit(255);
    }
    g_state = static_cast<PcState*>(p);
    InitFresh(*g_state);
    g_state->attachCount = 1;
    g_outermost = true;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d:%llx", fd, static_cast<unsigned long long>(g_state->runId));
    // Exported only after InitFresh, since the text carries the run id that it makes.
    setenv("CALVO_PCSTATE", buf, 1);
}

void CreatePrivateState() {
    // An existing mapping is wiped and reused, so references obtained from State() stay valid
    // between tests.
    if (!g_state) {
        void* p = mmap(nullptr, sizeof(PcState), PROT_READ | PROT_WRITE,
                       MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) std::abort();
        g_state = static_cast<PcState*>(p);
    }
    InitFresh(*g_state);
    g_state->attachCount = 1;
    g_outermost = true;
}

}  // namespace pc::detail
