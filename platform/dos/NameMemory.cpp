// The names a run gave. Every program of a run sees the same DOS name for a host entry while
// the entry exists: the outermost program creates an in-memory file, children inherit its
// descriptor (CALVO_DOSNAMES="FD:ID"), and each program appends a record for every name it
// gives and reads the records of the others when it next reads a directory. The programs of
// a run run one at a time (a parent waits for its child), so appending is all the
// coordination there is. Another program reads the records only when it runs, after this one
// started it or ended: a program keeps its records and appends them before it starts a child
// and at its end (and whenever they fill a buffer), not one write per directory; the run's
// first program has nobody to hand them to at its end. A program takes its own records into
// its lookup tables as it takes the others', from the file, and only when it reads a
// directory that they may name: a walk through a large tree hands the names of every
// directory it leaves to the memory and reads none of them again.
//
// The file: "CVDNAMES", the run's 64-bit id, then records of
//   length of the host directory's path (2 bytes), of the host name (2), of the DOS name (1),
//   then the three.
// A path of length 0 is the directory of the record before (a directory's names follow one
// another); the first record of every append names its directory.
// A directory is known by its host path: one that is removed and made again under the same
// path keeps what was given in it, so a name held for an entry of the old one reaches nothing.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "dos/DosNames.h"
#include "dos/FlatMap.h"
#include "dos/DosState.h"

namespace pc::dosl {

namespace {

constexpr char Magic[8] = {'C', 'V', 'D', 'N', 'A', 'M', 'E', 'S'};
constexpr std::size_t HeaderSize = 16;
constexpr std::size_t RecordHead = 2 + 2 + 1;

// What the run gave in one directory. The pairs taken since the directory was last asked for
// wait in `pending` (host name, NUL, DOS name, NUL: neither holds a NUL) and go into the tables
// when it is: a walk through a large tree hands the names of every directory it leaves to the
// memory, and reads few of them again.
struct Remembered {
    names::DirNames names;
    std::string pending;
    void Take(std::string_view host, std::string_view dos) {
        pending.append(host);
        pending += '\0';
        pending.append(dos);
        pending += '\0';
    }
    const names::DirNames& UpToDate() {
        if (pending.empty()) return names;
        const auto pairs = static_cast<std::size_t>(std::count(pending.begin(), pending.end(), '\0')) / 2;
        names.byHost.Reserve(names.byHost.Size() + pairs);
        names.given.Reserve(names.given.Size() + pairs);
        const std::string_view all(pending);
        for (std::size_t p = 0; p < all.size();) {
            std::size_t hostEnd = all.find('\0', p), dosEnd = all.find('\0', hostEnd + 1);
            names.Remember(all.substr(p, hostEnd - p), all.substr(hostEnd + 1, dosEnd - hostEnd - 1));
            p = dosEnd + 1;
        }
        pending.clear();
        pending.shrink_to_fit();
        return names;
    }
};

// Never destroyed: freeing it at the program's end would only cost time.
auto& memory = *new std::unordered_map<std::string, Remembered, names::NameHash, std::equal_to<>>;
int memFd = -1;
bool ownFd = false;       // created by this program (closed when the layer starts again)
off_t readPos = HeaderSize;  // how far this program has taken the run's records (its own too)
std::string pending;     // an incomplete record at the end of what was read
Remembered* readInto = nullptr;  // the directory of the last record read
// Other programs of the run append only while this one waits for them (at its start and
// while a child runs), so the file is read again only after that.
bool othersMayHaveWritten = true;
std::string unwritten;  // records of this program not yet appended
std::string unwrittenDir;  // the directory of the last of them
// The directories (by the hash of the host path) that this program's records not taken yet
// name: a read of any other directory needs none of them.
FlatMap<std::uint64_t, bool> ownNotTaken;
std::size_t appendedNotTaken = 0;  // bytes of them appended to the file (after readPos)
std::size_t scannedOwn = 0;        // bytes of own records looked through since all were taken
constexpr std::size_t WriteFrom = 65536;  // bytes of records appended at once, at most kept

void Put(std::string& b, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint64_t Get(const char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

// Calls take(directory, host name, DOS name) for each whole record of `data` (the directory is
// empty where a record leaves it out) and returns the bytes of those records.
template <class Take>
std::size_t EachRecord(std::string_view data, Take take) {
    std::size_t p = 0;
    while (data.size() - p >= RecordHead) {
        const char* r = data.data() + p;
        std::size_t pl = Get(r, 2), hl = Get(r + 2, 2), dl = Get(r + 4, 1);
        if (data.size() - p < RecordHead + pl + hl + dl) break;
        const char* t = r + RecordHead;
        take(std::string_view(t, pl), std::string_view(t + pl, hl), std::string_view(t + pl + hl, dl));
        p += RecordHead + pl + hl + dl;
    }
    return p;
}

// Takes the whole records in `pending` (a part of one stays there).
void TakeRecords() {
    pending.erase(0, EachRecord(pending, [](std::string_view dir, std::string_view host, std::string_view dos) {
        if (!dir.empty()) {
            auto it = memory.find(dir);
            if (it == memory.end()) it = memory.emplace(std::string(dir), Remembered()).first;
            readInto = &it->second;
        }
        if (readInto) readInto->Take(host, dos);
    }));
}

// Takes the records appended to the run's file since the last call.
void TakeAppended() {
    char buf[65536];
    for (;;) {
        ssize_t n = pread(memFd, buf, sizeof buf, readPos);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        readPos += n;
        pending.append(buf, static_cast<std::size_t>(n));
    }
    TakeRecords();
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

void OthersMayHaveNamed() { othersMayHaveWritten = true; }

namespace {

// Appends this program's records gathered so far (and only those: the cached listings keep
// their names until WriteNames asks them, so that a flush from RememberNames does not call
// itself back through every cached listing).
void AppendUnwritten() {
    if (unwritten.empty() || memFd < 0) return;
    appendedNotTaken += unwritten.size();
    std::size_t done = 0;
    while (done < unwritten.size()) {
        ssize_t n = write(memFd, unwritten.data() + done, unwritten.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // A part of a record would make every later one unreadable: give up the shared file, once
    // this program has taken what reached it and the records that did not.
    if (done < unwritten.size()) {
        TakeAppended();                   // leaves the part of a record that reached it
        pending.append(unwritten, done);  // the rest of that one and those after it
        TakeRecords();
        memFd = -1;
    }
    unwritten.clear();
}

// Takes this program's own records of hostDir alone from those not taken yet (appended
// since the last take, then not appended yet); the others wait. Taken again (at the next
// read of the directory, with all the rest later), they change nothing: a host name keeps
// the name it has.
void TakeOwnOf(const std::string& hostDir) {
    std::string own(appendedNotTaken, '\0');
    std::size_t got = 0;
    while (got < own.size()) {
        ssize_t n = pread(memFd, own.data() + got, own.size() - got, readPos + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    own.resize(got);
    own += unwritten;
    scannedOwn += own.size();
    Remembered* into = nullptr;
    bool its = false;
    EachRecord(own, [&](std::string_view dir, std::string_view host, std::string_view dos) {
        if (!dir.empty()) its = dir == hostDir;
        if (!its) return;
        if (!into) into = &memory[hostDir];
        into->Take(host, dos);
    });
}

// Brings the lookup tables up to date before a read of hostDir: with the records of the
// others (after a child program) and this program's own that may name it, in the order they
// were given. Own records alone are looked through for the one directory while that has cost
// less than three times their size; then all of them are taken, so that the work stays in
// proportion to the records.
void CatchUp(const std::string& hostDir) {
    if (memFd < 0) return;
    if (!othersMayHaveWritten) {
        if (!ownNotTaken.Find(HashName(hostDir))) return;
        if (scannedOwn < 3 * (appendedNotTaken + unwritten.size())) return TakeOwnOf(hostDir);
    }
    othersMayHaveWritten = false;
    AppendUnwritten();
    if (memFd >= 0) TakeAppended();
    ownNotTaken.Clear();
    appendedNotTaken = 0;
    scannedOwn = 0;
}

}  // namespace

void WriteNames() {
    RememberAllGiven();
    AppendUnwritten();
}

void StartNames(bool inherited) {
    static bool atEnd = false;
    if (!atEnd) {
        atEnd = true;
        // The parent reads what this program gave when it ends; the run's first program
        // (which made the memory) has nobody to hand its names on to.
        std::atexit([] {
            if (!ownFd) WriteNames();
        });
    }
    WriteNames();  // the layer started again in the same program reads them back
    othersMayHaveWritten = true;
    memory.clear();
    ownNotTaken.Clear();
    appendedNotTaken = scannedOwn = 0;
    readInto = nullptr;
    pending.clear();
    readPos = HeaderSize;
    int old = memFd;
    bool oldOwn = ownFd;
    memFd = -1;
    ownFd = false;
    if (inherited && Attach(std::getenv("CALVO_DOSNAMES"))) {
        if (memFd == old) ownFd = oldOwn;  // the layer started again in the same program
        else if (old >= 0 && oldOwn) close(old);
        return;
    }
    if (old >= 0 && oldOwn) close(old);
    Create();
}

const names::DirNames& RememberedNames(const std::string& hostDir) {
    CatchUp(hostDir);
    static const names::DirNames none;
    if (memory.empty()) return none;
    auto it = memory.find(hostDir);
    return it == memory.end() ? none : it->second.UpToDate();
}

void RememberNames(const std::string& hostDir, const std::vector<std::pair<std::string_view, std::string_view>>& given) {
    if (given.empty() || hostDir.empty() || hostDir.size() > 0xFFFF) return;
    std::string& rec = unwritten;
    std::size_t bytes = 0;
    for (const auto& [host, dos] : given) bytes += RecordHead + hostDir.size() + host.size() + dos.size();
    rec.reserve(rec.size() + bytes);
    for (const auto& [host, dos] : given) {
        if (host.size() > 0xFFFF || dos.size() > 0xFF) continue;  // no such names: NAME_MAX, 8.3
        const bool sameDir = !rec.empty() && unwrittenDir == hostDir;
        Put(rec, sameDir ? 0 : hostDir.size(), 2);
        Put(rec, host.size(), 2);
        Put(rec, dos.size(), 1);
        if (!sameDir) {
            rec += hostDir;
            unwrittenDir = hostDir;
        }
        rec += host;
        rec += dos;
    }
    if (memFd < 0) {  // no file of the run: the names are this program's alone, taken at once
        pending.append(unwritten);
        unwritten.clear();
        TakeRecords();
        return;
    }
    ownNotTaken.TryEmplace(HashName(hostDir), true);
    if (unwritten.size() >= WriteFrom) AppendUnwritten();
}

}  // namespace pc::dosl
