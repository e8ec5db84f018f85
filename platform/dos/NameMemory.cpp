// The names a run gave. Every program of a run sees the same DOS name for a host entry while
// the entry exists: the outermost program creates an in-memory file, children inherit its
// descriptor (CALVO_DOSNAMES="FD:ID"), and each program appends a record for every name it
// gives and reads the records of the others when it next reads a directory. The programs of
// a run run one at a time (a parent waits for its child), so appending is all the
// coordination there is.
//
// The file: "CVDNAMES", the run's 64-bit id, then records of
//   device (8 bytes), inode (8), length of the host name (2), of the DOS name (1), the names.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "dos/DosNames.h"
#include "dos/DosState.h"

namespace pc::dosl {

namespace {

constexpr char Magic[8] = {'C', 'V', 'D', 'N', 'A', 'M', 'E', 'S'};
constexpr std::size_t HeaderSize = 16;
constexpr std::size_t RecordHead = 8 + 8 + 2 + 1;

struct DirKey {
    std::uint64_t dev, ino;
    bool operator==(const DirKey&) const = default;
};
struct DirKeyHash {
    std::size_t operator()(const DirKey& k) const { return std::hash<std::uint64_t>{}(k.ino * 0x9E3779B97F4A7C15ULL ^ k.dev); }
};

std::unordered_map<DirKey, names::DirNames, DirKeyHash> memory;
int memFd = -1;
bool ownFd = false;       // created by this program (closed when the layer starts again)
off_t readPos = HeaderSize;  // how far this program has taken the run's records
std::string pending;     // an incomplete record at the end of what was read

void Put(std::string& b, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint64_t Get(const char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

// Takes the records that other programs of the run appended since the last call.
void CatchUp() {
    if (memFd < 0) return;
    char buf[65536];
    for (;;) {
        ssize_t n = pread(memFd, buf, sizeof buf, readPos);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        readPos += n;
        pending.append(buf, static_cast<std::size_t>(n));
    }
    std::size_t p = 0;
    while (pending.size() - p >= RecordHead) {
        const char* r = pending.data() + p;
        std::size_t hl = Get(r + 16, 2), dl = Get(r + 18, 1);
        if (pending.size() - p < RecordHead + hl + dl) break;
        DirKey k{Get(r, 8), Get(r + 8, 8)};
        memory[k].Remember(std::string_view(r + RecordHead, hl), std::string_view(r + RecordHead + hl, dl));
        p += RecordHead + hl + dl;
    }
    pending.erase(0, p);
}

bool Attach(const char* v) {
    int fd = -1;
    unsigned long long id = 0;
    if (!v || std::sscanf(v, "%d:%llx", &fd, &id) != 2 || fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    char head[HeaderSize];
    if (pread(fd, head, HeaderSize, 0) != static_cast<ssize_t>(HeaderSize)) return false;
    if (std::memcmp(head, Magic, 8) != 0 || Get(head + 8, 8) != id) return false;
    memFd = fd;
    ownFd = false;
    return true;
}

void Create() {
    // No close-on-exec: the programs the run starts inherit the descriptor.
    int fd = memfd_create("calvo-dosnames", 0);
    if (fd < 0) return;  // the names are then kept for this program only
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::uint64_t id = (static_cast<std::uint64_t>(ts.tv_sec) << 20) ^ static_cast<std::uint64_t>(ts.tv_nsec) ^
                       (static_cast<std::uint64_t>(getpid()) << 40);
    std::string head(Magic, 8);
    Put(head, id, 8);
    if (write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size()) ||
        fcntl(fd, F_SETFL, O_APPEND) != 0) {
        close(fd);
        return;
    }
    memFd = fd;
    ownFd = true;
    char v[64];
    std::snprintf(v, sizeof v, "%d:%llx", fd, static_cast<unsigned long long>(id));
    setenv("CALVO_DOSNAMES", v, 1);
}

}  // namespace

void StartNames(bool inherited) {
    memory.clear();
    pending.clear();
    readPos = HeaderSize;
    if (memFd >= 0 && ownFd) close(memFd);
    memFd = -1;
    ownFd = false;
    if (inherited && Attach(std::getenv("CALVO_DOSNAMES"))) return;
    Create();
}

const names::DirNames& RememberedNames(dev_t dev, ino_t ino) {
    CatchUp();
    return memory[DirKey{static_cast<std::uint64_t>(dev), static_cast<std::uint64_t>(ino)}];
}

void RememberNames(dev_t dev, ino_t ino, const std::vector<std::pair<std::string_view, std::string_view>>& given) {
    if (given.empty()) return;
    DirKey k{static_cast<std::uint64_t>(dev), static_cast<std::uint64_t>(ino)};
    names::DirNames& m = memory[k];
    std::string rec;
    for (const auto& [host, dos] : given) {
        m.Remember(host, dos);
        Put(rec, k.dev, 8);
        Put(rec, k.ino, 8);
        Put(rec, host.size(), 2);
        Put(rec, dos.size(), 1);
        rec += host;
        rec += dos;
    }
    if (memFd < 0) return;
    CatchUp();  // nobody else writes while this program runs; this keeps readPos at the end
    std::size_t done = 0;
    while (done < rec.size()) {
        ssize_t n = write(memFd, rec.data() + done, rec.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // What this program wrote is known already: read on after it.
    readPos += static_cast<off_t>(done);
    if (done < rec.size()) {
        // A part of a record would make every later one unreadable: give up the shared file.
        memFd = -1;
    }
}

}  // namespace pc::dosl
