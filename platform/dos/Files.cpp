// Untyped files (record size 1) and text files with CR LF line ends.
#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "Internal.h"
#include "dos/Dos.h"
#include "dos/DosState.h"
#include "dos/Replace.h"

namespace pc {

using namespace dosl;

int FileMode = 2;

// What both kinds of file share: the name, the host descriptor and the drive's faults.
struct OpenFile {
    std::string name;
    bool assigned = false;
    int fd = -1;
    int drive = 0;
    bool canRead = false, canWrite = false;
    bool writeProtected = false;  // opened for writing on a write-protected disk
    bool wrote = false;
    std::string hostPath;
    std::string dosName;     // the DOS name it was opened or made under
    std::string listedHost;  // the host name of the entry it was opened on ("" when made)
    // A file made by Rewrite over an existing one is written beside it and takes its place when
    // it is closed (by Close, going out of use, or the program's end, as DOS closes the files
    // a program leaves open); a write that failed (the disk full, a fault) or Abandon keeps it
    // from ever taking it, and so does a program killed before.
    Replacement replacing;
    int writeFailure = 0;  // the DOS code of the first failed write, 0 while none failed
    bool created = false;  // made or emptied by this open: its stored attribute holds archive
    // Made beside another file listed under its DOS name (a copy that keeps its source's host
    // name there): it is not that name, and the next read of its directory gives it its own.
    bool besideListed = false;
    std::int64_t writtenEnd = 0;  // the end of the bytes this handle gave the host
    // A file opened for reading gets the host's sequential read-ahead once it is read on past
    // its first read (a small file is read whole in one): reads still to go, -1 for none.
    int readsBeforeAdvice = -1;

    // The write buffer of BlockWrite, as DOS's disk buffers were: bytes a write took but the
    // host has not been given yet, from the descriptor's offset `heldStart` on. They go to the
    // host in blocks that end 64 KB past a multiple of 128 KB, when the buffer is full up to
    // such an end, and before anything else uses the file (a read, a seek, its time, its
    // close, another open of a file, a child program, the program's end). They count as
    // written on the drive when they are taken. Room on the host is set aside (fallocate)
    // before bytes are held, so that a full disk shows in the count of the write where the
    // room ran out; where the host cannot set room aside, writes go to the host at once, and
    // so does a handle's small first write.
    struct AlignedFree {
        void operator()(char* p) const { ::operator delete[](p, std::align_val_t(4096)); }
    };
    std::unique_ptr<char[], AlignedFree> held;
    std::size_t heldSize = 0;
    std::int64_t heldStart = 0;
    std::int64_t reservedEnd = 0;  // room set aside on the host up to this offset
    bool direct = false;           // no room can be set aside: write at once
    int heldErr = 0;  // a failure writing held bytes, for the file's next operation to report
    OpenFile* heldPrev = nullptr;  // in the list of files holding bytes
    OpenFile* heldNext = nullptr;

    ~OpenFile() { drop(); }
    bool open() const { return fd >= 0; }
    void drop();
};

namespace {
// The files open on existing entries, latest last: what a file made now may be a copy of.
std::vector<const OpenFile*>& OpenOnEntries() {
    static auto* files = new std::vector<const OpenFile*>;
    return *files;
}

// The host name of the latest file open under the DOS name (a copy being made reads it),
// "" when none is.
std::string_view OpenSourceOf(std::string_view dosName) {
    const auto& files = OpenOnEntries();
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        if ((*it)->dosName == dosName) return (*it)->listedHost;
    return {};
}
}  // namespace

int FinishReplacement(OpenFile& f);

namespace {

// The open files that are to replace others, for the program's end: DOS closes the files that
// a program leaves open, and so they take their places then (never destroyed, so that it
// outlasts every file).
std::set<OpenFile*>& Replacing() {
    static auto* files = new std::set<OpenFile*>;
    return *files;
}

void CloseLeftOpen() {
    FlushHeldWrites();
    while (!Replacing().empty()) FinishReplacement(**Replacing().begin());
}

constexpr std::int64_t HostPage = 4096;
// The host caches a write in blocks of memory as large as the write and as its offset is
// aligned, and after a copy that cp made in 64 KB pieces, 128 KB blocks came from memory slow
// to set up (the copy took up to 1.8 x as long, on a virtual machine). So the buffer's blocks
// end 64 KB past a multiple of 128 KB: the host caches them in 64 KB pieces, as cp's, with one
// write of 128 KB each.
constexpr std::int64_t HostPiece = 64 * 1024;
constexpr std::int64_t HeldCapacity = 2 * HostPiece;
constexpr std::int64_t RoomStep = 8 * 1024 * 1024;    // the largest step in which room is set aside
constexpr std::int64_t DirectFirstWrite = 16 * 1024;  // a first write up to this goes to the host at once

std::int64_t PageUp(std::int64_t n) { return (n + HostPage - 1) / HostPage * HostPage; }
OpenFile* holding = nullptr;  // files with held bytes

// The write buffer of the last file closed, for the next one: a batch of small files costs
// no allocation (and no fresh pages) per file.
std::unique_ptr<char[], OpenFile::AlignedFree>& SpareBuffer() {
    static auto* spare = new std::unique_ptr<char[], OpenFile::AlignedFree>;
    return *spare;
}

void Unhold(OpenFile& f) {
    if (f.heldPrev) f.heldPrev->heldNext = f.heldNext;
    else if (holding == &f) holding = f.heldNext;
    if (f.heldNext) f.heldNext->heldPrev = f.heldPrev;
    f.heldPrev = f.heldNext = nullptr;
}

// Puts the file on the list of files holding bytes; a program that ends with files open
// (as DOS closes them at its end) still gets its held bytes written.
void Hold(OpenFile& f) {
    if (f.heldPrev || holding == &f) return;
    static bool atExit = false;
    if (!atExit) {
        atExit = true;
        std::atexit(dosl::FlushHeldWrites);
    }
    f.heldNext = holding;
    if (holding) holding->heldPrev = &f;
    holding = &f;
}

int HostWriteCode(int err) {
    switch (err) {
    case ENOSPC: case EDQUOT: return 101;
    case EIO: return 160;
    default: return DosCode(err);
    }
}

// Writes the held bytes at the descriptor's offset. Returns 0 or the DOS code of the failure,
// with the count of bytes that reached the host in `written`; the held bytes are given up
// either way.
int WriteHeld(OpenFile& f, std::size_t& written) {
    int err = 0;
    written = 0;
    while (written < f.heldSize) {
        StopPoint("write");
        ssize_t w = ::write(f.fd, f.held.get() + written, f.heldSize - written);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            err = w < 0 ? HostWriteCode(errno) : 101;
            break;
        }
        written += static_cast<std::size_t>(w);
    }
    f.heldStart += static_cast<std::int64_t>(written);
    f.writtenEnd = std::max(f.writtenEnd, f.heldStart);
    f.heldSize = 0;
    Unhold(f);
    return err;
}

// The held bytes to the host; a failure is kept in heldErr (the first one) and returned.
int FlushHeld(OpenFile& f) {
    if (f.heldSize == 0) return 0;
    std::size_t written;
    int err = WriteHeld(f, written);
    if (err && !f.heldErr) f.heldErr = err;
    if (err && !f.writeFailure) f.writeFailure = err;
    return err;
}

// The held bytes written and any failure in doing so (also an earlier one) taken for
// reporting.
int SettleHeld(OpenFile& f) {
    FlushHeld(f);
    int err = f.heldErr;
    f.heldErr = 0;
    return err;
}

// Gives back the room set aside beyond the end of the file.
void ReleaseRoom(OpenFile& f) {
    // Room within the last page of what this handle wrote is within the file's last page too.
    if (f.reservedEnd <= PageUp(f.writtenEnd)) f.reservedEnd = 0;
    if (f.reservedEnd == 0) return;
    struct stat st;
    // Room within the file's last page costs nothing to keep.
    if (fstat(f.fd, &st) == 0 && f.reservedEnd > PageUp(st.st_size)) {
        int r = ftruncate(f.fd, st.st_size);
        (void)r;
    }
    f.reservedEnd = 0;
}

}  // namespace

void OpenFile::drop() {
    if (!listedHost.empty()) std::erase(OpenOnEntries(), this);
    listedHost.clear();
    if (fd >= 0) {
        FlushHeld(*this);
        ReleaseRoom(*this);
        FinishReplacement(*this);  // a file that goes out of use is closed, as DOS closes it
        ::close(fd);
    }
    if (held && !SpareBuffer()) SpareBuffer() = std::move(held);
    held.reset();
    heldSize = 0;
    heldStart = reservedEnd = 0;
    direct = false;
    Unhold(*this);
    heldErr = 0;
    fd = -1;
    canRead = canWrite = writeProtected = wrote = false;
    writeFailure = 0;
    created = besideListed = false;
    writtenEnd = 0;
    readsBeforeAdvice = -1;
}

namespace dosl {
void FlushHeldWrites() {
    while (holding) FlushHeld(*holding);
}
}  // namespace dosl

namespace {

enum class Open { Read, Write, ReadWrite, Create, Append };

// The character devices a program may open by name, in any directory and with any extension:
// NUL, and EMMXXXX0 while the expanded-memory manager is installed.
bool IsDevice(std::string_view path) {
    std::size_t cut = path.find_last_of("\\/:");
    std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
    return names::IsDeviceName(last);
}

// Starts writing the file that is to replace the existing file the target names: beside the
// file itself (a link's target on the drive; a link stays a link). Returns the descriptor, or
// -1 (errno) when the file is to be written in place instead: one whose directory the host
// lets nobody create files in.
int BeginReplacing(Target& t, Replacement& r) {
    HostFd old(OpenEntry(t, O_PATH));
    struct stat st;
    if (old.fd < 0 || fstat(old.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = 0;
        return -1;
    }
    int fd;
    if (t.entry && t.entry->dirType == DT_LNK) {
        // The link's target, where the host found it (beneath the drive's root).
        char real[PATH_MAX];
        ssize_t n = readlink(FdPath(old.fd).c_str(), real, sizeof real - 1);
        if (n <= 0) return -1;
        const std::string target(real, static_cast<std::size_t>(n));
        const std::size_t slash = target.rfind('/');
        const std::string dir = slash == 0 ? std::string("/") : target.substr(0, slash);
        DirHandle d = OpenDirBeneath(t.drive, dir, false, 0);
        fd = d ? BeginReplacement(d.fd(), dir, target.substr(slash + 1), old.fd, &st, 0, r) : -1;
    } else {
        fd = BeginReplacement(DirFd(t), t.hostDir, t.hostName, old.fd, &st, 0, r);
    }
    if (fd < 0 && (errno == EACCES || errno == EPERM)) errno = 0;
    return fd;
}

// Opens or creates f.name. Returns 0 or the DOS code.
int OpenHost(OpenFile& f, Open how, std::uint8_t createAttr = 0) {
    // Another handle on a file being written sees everything written so far.
    FlushHeldWrites();
    if (IsDevice(f.name)) {
        // A device reads as empty and takes whatever is written to it.
        int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (fd < 0) return DosCode(errno);
        f.drop();
        f.fd = fd;
        f.hostPath.clear();
        f.drive = -1;
        f.canRead = how != Open::Write;
        f.canWrite = how != Open::Read;
        return 0;
    }
    Target t;
    DosPath p;
    bool create = how == Open::Create;
    if (int c = ResolveTarget(f.name, t, &p)) return create && c == 2 ? 3 : c;
    if (!t.entry && !t.isRoot && NameNewFiles(&t.hostDir, t.dosName)) {
        // A new file of this program, still being written: another handle finds it by name.
        t.listing.reset();
        if (int c = ResolveTarget(f.name, t, &p)) return create && c == 2 ? 3 : c;
    }
    f.drive = p.drive;
    if (t.isRoot) return create ? 3 : 2;
    if (!t.entry && !create) return 2;
    // A copy made under the DOS name of the file it is read from keeps that file's host name;
    // made beside another file listed under that name, it leaves that file alone.
    const bool beside = create && TakeSourceName(t, OpenSourceOf(t.dosName), t.dosName);
    if (t.entry && t.entry->kind == Kind::Dir) return 5;
    bool ro = drives[p.drive].readOnly;
    bool existingReadOnly = false;
    if (t.entry && how != Open::Read) {  // reading is allowed whatever the attribute
        struct stat st;
        if (StatEntry(t, st) != 0) return DosCode(errno);
        existingReadOnly = ReadOnlyMode(st);
    }
    int flags = O_CLOEXEC;
    switch (how) {
    case Open::Read:
        flags |= O_RDONLY;
        break;
    case Open::Write:
    case Open::ReadWrite:
        if (existingReadOnly) return 5;
        flags |= ro ? O_RDONLY : (how == Open::Write ? O_WRONLY : O_RDWR);
        break;
    case Open::Append:
        if (ro) return 150;
        if (existingReadOnly) return 5;
        flags |= O_RDWR;
        break;
    case Open::Create:
        if (ro) return 150;
        if (existingReadOnly) return 5;
        flags |= O_RDWR | O_TRUNC;  // an existing file where none can be written beside it
        break;
    }
    mode_t mode = IsProgramName(t.dosName) ? 0777 : 0666;
    const std::uint8_t storedAttr = createAttr & (Hidden | SysFile | ReadOnly);
    // Creating over an existing file replaces it (or, where that cannot be, truncates it); a
    // new file is written unnamed or under a hidden name and gets its own name when it is
    // closed, so that a program killed while it writes leaves no part of it under that name.
    Replacement replacing;
    bool exists = t.entry != nullptr;
    auto openExisting = [&] {
        int r = BeginReplacing(t, replacing);
        if (r < 0 && errno == 0) r = OpenEntry(t, flags, mode);
        return r;
    };
    int fd;
    if (!create) {
        fd = OpenEntry(t, flags, mode);
    } else if (exists) {
        fd = openExisting();
    } else if (t.listing->HoldsHost(t.hostName)) {
        // The name is an entry that DOS cannot use (a link out of the drive, a device).
        errno = EACCES;
        fd = -1;
    } else if (!storedAttr) {
        fd = DirFd(t) < 0 ? -1 : BeginNewFile(DirFd(t), t.hostDir, t.hostName, mode, replacing);
    } else {
        // A file made with attributes (a swap file) is a program's own scratch file: it has
        // its name from the start.
        fd = OpenEntry(t, flags | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
        if (fd < 0 && errno == EEXIST) {
            // Another program made the file since it was looked up: it is replaced like any
            // other (a link or an entry that DOS cannot name there is refused).
            struct stat made;
            exists = fstatat(DirFd(t), t.hostName.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(made.st_mode);
            if (exists) fd = openExisting();
            else errno = EACCES;
        }
    }
    if (fd < 0) return DosCode(errno, create ? 3 : 2);
    if (detail::InLayersReserve(fd)) {
        DiscardReplacement(replacing);
        ::close(fd);
        return detail::TooManyOpenFiles;
    }
    // The host file by its path: the hidden one, or the final name (an unnamed file has its
    // path only once it is named; until then it is used through its descriptor).
    const std::string hostPath = replacing.tempName.empty() ? t.hostPath : replacing.tempPath();
    if (create) {
        if (storedAttr) {
            StoreXattr(fd, static_cast<std::uint8_t>(storedAttr | Archive));
        } else if (!replacing.active()) {
            // The old file truncated in place keeps its attributes; a new host file (also one
            // written beside the old) has none stored.
            fremovexattr(fd, "user.DOSATTRIB");
        }
        if (createAttr & ReadOnly) {
            struct stat st;
            if (fstat(fd, &st) == 0) fchmod(fd, st.st_mode & 07555);
        }
    }
    const Listing* seen = t.listing.get();
    t.listing.reset();
    if (create && !exists && !replacing.active()) {
        if (beside) Invalidate(t.hostDir);  // the next read names it
        else ListingAdded(t.hostDir, seen, t.hostName, t.dosName, Kind::File);
    } else if (create && exists && !t.entry) {
        Invalidate(t.hostDir);  // made by another program meanwhile
    }
    f.drop();
    f.fd = fd;
    f.readsBeforeAdvice = how == Open::Read ? 1 : -1;
    if (!replacing.tempName.empty()) ListingKept(replacing.hostDir, HiddenChange::Made, replacing.tempName);
    f.replacing = std::move(replacing);
    if (f.replacing.active()) {
        static bool atExit = false;
        if (!atExit) {
            atExit = true;
            std::atexit(CloseLeftOpen);
        }
        Replacing().insert(&f);
    }
    f.created = create;
    f.besideListed = beside;
    f.hostPath = hostPath;
    f.dosName = t.dosName;
    if (t.entry) {
        f.listedHost = t.hostName;
        OpenOnEntries().push_back(&f);
    }
    f.canRead = how != Open::Write;
    f.canWrite = how != Open::Read;
    f.writeProtected = ro;
    return 0;
}

// Writes n bytes as far as the disk takes them; returns the count written, code in err.
std::int64_t WriteHost(OpenFile& f, const char* p, std::int64_t n, int& err) {
    err = 0;
    if (f.writeProtected) {
        err = 150;
        return 0;
    }
    if (!f.canWrite) {
        err = 5;
        return 0;
    }
    std::int64_t room = f.drive < 0 ? INT64_MAX : WriteRoom(f.drive);
    std::int64_t want = std::min(n, room);
    std::int64_t done = 0;
    while (done < want) {
        StopPoint("write");
        ssize_t w = ::write(f.fd, p + done, static_cast<std::size_t>(want - done));
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno != ENOSPC && errno != EDQUOT) err = errno == EIO ? 160 : DosCode(errno);
            break;
        }
        done += w;
    }
    if (done > 0 && f.drive >= 0) {
        f.wrote = true;
        CountWritten(f.drive, done);
    }
    return done;
}

// BlockWrite's write: as WriteHost, through the file's write buffer. Returns the count of
// bytes taken; a host failure gives the count of this write's bytes that reached the host.
std::int64_t WriteHolding(OpenFile& f, const char* p, std::int64_t n, int& err) {
    err = 0;
    if (f.heldErr) {
        // Held bytes of an earlier write failed to reach the host: nothing more goes.
        err = f.heldErr == 101 ? 0 : f.heldErr;
        f.heldErr = 0;
        return 0;
    }
    // A small first write of a handle goes to the host at once: a small file written in one
    // piece needs neither the buffer nor room set aside. A larger one is held, with room set
    // aside from the file's start: a large file whose start was written without room set
    // aside costs the host a quarter more to write, and a rename over another file waits for
    // all of it to reach the disk (ext4).
    if (f.writeProtected || !f.canWrite || f.drive < 0 || f.direct || (!f.wrote && n <= DirectFirstWrite))
        return WriteHost(f, p, n, err);
    std::int64_t want = std::min(n, WriteRoom(f.drive));
    if (want <= 0) return 0;
    if (f.heldSize == 0) {
        off_t base = lseek(f.fd, 0, SEEK_CUR);
        if (base < 0) return WriteHost(f, p, want, err);
        f.heldStart = base;
    }
    const std::int64_t acceptEnd = f.heldStart + static_cast<std::int64_t>(f.heldSize) + want;
    if (acceptEnd > f.reservedEnd) {
        std::int64_t from = std::max(f.reservedEnd, f.heldStart + static_cast<std::int64_t>(f.heldSize));
        // A small file gets the room it takes, so that its close has nothing to give back; a
        // growing one gets as much again as it has, up to RoomStep ahead: a step of 8 MB costs
        // the host about twice one of 128 KB, so a large file is best given few of them.
        const std::int64_t to =
            std::max(PageUp(acceptEnd), std::min(2 * f.reservedEnd, f.reservedEnd + RoomStep));
        if (fallocate(f.fd, FALLOC_FL_KEEP_SIZE, from, to - from) != 0) {
            // No room to set aside (a full disk, or a host that cannot): from here on this
            // file's bytes go to the host at once, so the count says what the disk took. The
            // host may have set aside part of the step: the close gives it back.
            f.direct = true;
            f.reservedEnd = to;
            if (FlushHeld(f)) {
                err = f.heldErr == 101 ? 0 : f.heldErr;
                f.heldErr = 0;
                return 0;
            }
            return WriteHost(f, p, want, err);
        }
        f.reservedEnd = to;
    }
    if (!f.held) f.held = SpareBuffer() ? std::move(SpareBuffer()) : decltype(f.held)(new (std::align_val_t(4096)) char[HeldCapacity]);
    std::int64_t done = 0;
    while (done < want) {
        // The block ends at the last end 64 KB past a multiple of 128 KB that the buffer reaches.
        const std::int64_t blockEnd = (f.heldStart + HostPiece) / HeldCapacity * HeldCapacity + HostPiece;
        const std::int64_t room = blockEnd - (f.heldStart + static_cast<std::int64_t>(f.heldSize));
        const std::int64_t k = std::min(room, want - done);
        std::memcpy(f.held.get() + f.heldSize, p + done, static_cast<std::size_t>(k));
        f.heldSize += static_cast<std::size_t>(k);
        done += k;
        if (k == room) {
            const std::size_t earlier = f.heldSize - static_cast<std::size_t>(k);
            std::size_t written;
            if (int code = WriteHeld(f, written)) {
                if (code != 101) err = code;
                std::int64_t reached = done - k + std::max<std::int64_t>(0, static_cast<std::int64_t>(written) - static_cast<std::int64_t>(earlier));
                if (reached > 0) {
                    f.wrote = true;
                    CountWritten(f.drive, reached);
                }
                return reached;
            }
        }
    }
    if (f.heldSize) Hold(f);
    f.wrote = true;
    CountWritten(f.drive, want);
    return want;
}

// After data was written the file carries the archive attribute again.
void MarkArchive(const OpenFile& f) {
    char buf[32];
    ssize_t n = fgetxattr(f.fd, "user.DOSATTRIB", buf, sizeof buf - 1);
    if (n <= 2 || buf[0] != '0') return;
    buf[n] = 0;
    unsigned long v = std::strtoul(buf + 2, nullptr, 16);
    if (!(v & Archive)) StoreXattr(f.fd, static_cast<std::uint8_t>(v | Archive));
}

// Whether the entry at path (not followed) is the file open as fd.
bool Holds(const std::string& path, int fd) {
    struct stat there, mine;
    return lstat(path.c_str(), &there) == 0 && fstat(fd, &mine) == 0 && there.st_ino == mine.st_ino &&
           there.st_dev == mine.st_dev;
}

}  // namespace

// A replacement takes the old file's place once it is closed: unless a write to it failed or
// its disk is no longer in the drive, where the old file stays as it was. Returns 0 or the DOS
// code of the failure.
int FinishReplacement(OpenFile& f) {
    if (!f.replacing.active()) return 0;
    Replacing().erase(&f);
    const std::string dir = f.replacing.hostDir;
    const std::string hidden = f.replacing.tempName, name = f.replacing.finalName;
    // A new file keeps what its writes gave the host, as a file written in place would; its
    // name is given by path, which fails by itself when the drive's directory is gone.
    const bool fresh = f.replacing.fresh;
    int code = fresh ? 0 : f.writeFailure ? f.writeFailure : CheckDrive(f.drive);
    bool tookFreeName = false;
    if (code) {
        DiscardReplacement(f.replacing);
        if (!hidden.empty()) ListingKept(dir, HiddenChange::Removed, hidden);
    } else if (int err = CommitReplacement(f.replacing, &tookFreeName)) {
        const int drive = fresh ? CheckDrive(f.drive) : 0;
        code = drive ? drive : DosCode(err);
        Invalidate(dir);
    } else {
        f.hostPath = JoinHost(dir, name);
        // What the rename moved is the file written only while the name holds it: another
        // program may have put anything under the hidden name, read as it is then.
        const bool ours = hidden.empty() || Holds(f.hostPath, f.fd);
        if (ours && !fresh) ListingKept(dir, HiddenChange::MovedOver, hidden, name);
        else if (ours && tookFreeName && !f.besideListed)
            ListingKept(dir, hidden.empty() ? HiddenChange::Linked : HiddenChange::Named, hidden, name, f.dosName);
        else Invalidate(dir);  // not ours, named by the next read, or another program's file replaced
    }
    return code;
}

namespace dosl {
bool NameNewFiles(const std::string* hostDir, std::string_view dosName) {
    std::vector<OpenFile*> named;
    for (OpenFile* f : Replacing())
        if (f->replacing.fresh && (!hostDir || (f->replacing.hostDir == *hostDir && f->dosName == dosName)))
            named.push_back(f);
    for (OpenFile* f : named) {
        FlushHeld(*f);
        FinishReplacement(*f);
    }
    return !named.empty();
}
}  // namespace dosl

namespace {

// Closes a file without keeping what was written to it.
void Abandon(OpenFile& f) {
    if (f.replacing.active()) {
        Replacing().erase(&f);
        const std::string dir = f.replacing.hostDir, hidden = f.replacing.tempName;
        DiscardReplacement(f.replacing);
        if (!hidden.empty()) ListingKept(dir, HiddenChange::Removed, hidden);
    }
    f.drop();
}

std::int64_t ReadHost(OpenFile& f, char* p, std::int64_t n, int& err) {
    err = 0;
    if (!f.canRead) {
        err = 5;
        return 0;
    }
    Drive* drive = f.drive >= 0 ? &drives[f.drive] : nullptr;
    if (drive && drive->readFailAfter >= 0 && drive->read >= drive->readFailAfter) {
        err = 161;
        return 0;
    }
    if (f.readsBeforeAdvice >= 0 && f.readsBeforeAdvice-- == 0) posix_fadvise(f.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::int64_t done = 0;
    while (done < n) {
        ssize_t r = ::read(f.fd, p + done, static_cast<std::size_t>(n - done));
        if (r < 0) {
            if (errno == EINTR) continue;
            err = errno == EIO ? 161 : DosCode(errno);
            break;
        }
        if (r == 0) break;
        done += r;
    }
    if (drive) drive->read += done;
    return done;
}

}  // namespace

// --- untyped files ------------------------------------------------------------------------
struct DosFile::Impl : OpenFile {
    bool timePending = false;
    std::int32_t pendingTime = 0;
};

DosFile::DosFile() : impl_(std::make_unique<Impl>()) {}
DosFile::~DosFile() = default;

void Assign(DosFile& f, std::string_view name) {
    f.impl()->drop();
    f.impl()->name = name;
    f.impl()->assigned = true;
}

void Reset(DosFile& f) {
    auto* i = f.impl();
    if (!i->assigned) return SetInOutRes(102);
    i->drop();
    Open how;
    switch (FileMode & 0x0F) {
    case 0: how = Open::Read; break;
    case 1: how = Open::Write; break;
    case 2: how = Open::ReadWrite; break;
    default: return SetInOutRes(12);
    }
    i->timePending = false;
    SetInOutRes(OpenHost(*i, how));
}

void Rewrite(DosFile& f) {
    auto* i = f.impl();
    if (!i->assigned) return SetInOutRes(102);
    i->drop();
    i->timePending = false;
    SetInOutRes(OpenHost(*i, Open::Create));
}

void CreateWithAttr(DosFile& f, std::string_view name, std::uint8_t attr) {
    auto* i = f.impl();
    i->drop();
    i->name = name;
    i->assigned = true;
    i->timePending = false;
    DosError = OpenHost(*i, Open::Create, attr);
}

void BlockRead(DosFile& f, void* buf, std::int64_t count, std::int64_t* result) {
    auto* i = f.impl();
    if (result) *result = 0;
    if (!i->open()) return SetInOutRes(103);
    int err;
    SetInOutRes(SettleHeld(*i));
    std::int64_t n = ReadHost(*i, static_cast<char*>(buf), std::max<std::int64_t>(0, count), err);
    if (result) *result = n;
    if (err) return SetInOutRes(err);
    if (!result && n < count) SetInOutRes(100);
}

void BlockWrite(DosFile& f, const void* buf, std::int64_t count, std::int64_t* result) {
    auto* i = f.impl();
    if (result) *result = 0;
    if (!i->open()) return SetInOutRes(103);
    int err;
    std::int64_t n = WriteHolding(*i, static_cast<const char*>(buf), std::max<std::int64_t>(0, count), err);
    if (result) *result = n;
    if ((err || n < count) && !i->writeFailure) i->writeFailure = err ? err : 101;
    if (err) return SetInOutRes(err);
    // A full disk: DOS writes what fits; without a count to report it is a write error.
    if (!result && n < count) SetInOutRes(101);
}

void Seek(DosFile& f, std::int64_t pos) {
    auto* i = f.impl();
    if (!i->open()) return SetInOutRes(103);
    SetInOutRes(SettleHeld(*i));
    if (pos < 0 || lseek(i->fd, pos, SEEK_SET) < 0) SetInOutRes(pos < 0 ? 100 : DosCode(errno));
}

std::int64_t FilePos(DosFile& f) {
    auto* i = f.impl();
    if (!i->open()) {
        SetInOutRes(103);
        return 0;
    }
    off_t p = lseek(i->fd, 0, SEEK_CUR);
    return p < 0 ? 0 : p + static_cast<std::int64_t>(i->heldSize);
}

std::int64_t FileSize(DosFile& f) {
    auto* i = f.impl();
    if (!i->open()) {
        SetInOutRes(103);
        return 0;
    }
    struct stat st;
    std::int64_t size = fstat(i->fd, &st) == 0 ? st.st_size : 0;
    if (i->heldSize) size = std::max<std::int64_t>(size, i->heldStart + static_cast<std::int64_t>(i->heldSize));
    return size;
}

bool Eof(DosFile& f) {
    auto* i = f.impl();
    if (!i->open()) {
        SetInOutRes(103);
        return true;
    }
    return FilePos(f) >= FileSize(f);
}

void Commit(DosFile& f) {
    auto* i = f.impl();
    if (!i->open()) return SetInOutRes(103);
    SetInOutRes(SettleHeld(*i));
    // A file that replaces another takes its place now, and is written in place from here on.
    SetInOutRes(FinishReplacement(*i));
}

void Close(DosFile& f) {
    auto* i = f.impl();
    if (!i->open()) return SetInOutRes(103);
    if (i->canWrite) StopPoint("close");
    // The held bytes go first; failing to write them is the full disk (or the fault) of the
    // file's last write, reported here.
    int heldErr = SettleHeld(*i);
    ReleaseRoom(*i);
    if (i->timePending && !i->hostPath.empty()) {
        timespec ts[2];
        ts[0].tv_sec = 0;
        ts[0].tv_nsec = UTIME_OMIT;
        ts[1].tv_sec = HostTimeOf(i->pendingTime);
        ts[1].tv_nsec = 0;
        futimens(i->fd, ts);
        i->timePending = false;
    }
    if (i->wrote && !i->created) MarkArchive(*i);
    const int finished = FinishReplacement(*i);
    int r = ::close(i->fd);
    int err = errno;
    i->fd = -1;
    i->drop();
    if (heldErr) return SetInOutRes(heldErr);
    if (finished) return SetInOutRes(finished);
    if (r != 0 && err != EINTR) SetInOutRes(err == ENOSPC ? 101 : DosCode(err));
}

void Abandon(DosFile& f) {
    auto* i = f.impl();
    if (!i->open()) return SetInOutRes(103);
    Abandon(static_cast<OpenFile&>(*i));
}

void GetFTime(DosFile& f, std::int32_t& time) {
    auto* i = f.impl();
    struct stat st;
    if (i->open()) FlushHeld(*i);  // a failure stays for the file's next operation
    if (!i->open() || fstat(i->fd, &st) != 0) {
        DosError = 6;
        return;
    }
    time = i->timePending ? i->pendingTime : PackHostTime(st.st_mtim);
    DosError = 0;
}

void SetFTime(DosFile& f, std::int32_t time) {
    auto* i = f.impl();
    if (!i->open()) {
        DosError = 6;
        return;
    }
    if (i->writeProtected) {
        DosError = 150;
        return;
    }
    i->timePending = true;
    i->pendingTime = time;
    DosError = 0;
}

// --- text files ---------------------------------------------------------------------------
struct DosText::Impl : OpenFile {
    enum Mode { Closed, Input, Output } mode = Closed;
    std::string rbuf;
    std::size_t rpos = 0;
    bool atEnd = false;  // end of the host file or a Ctrl-Z
    std::string wbuf;

    void reset() {
        rbuf.clear();
        rpos = 0;
        atEnd = false;
        wbuf.clear();
    }
    // -1 at the end of the text; a read fault sets err.
    int peek(int& err) {
        err = 0;
        if (atEnd) return -1;
        if (rpos >= rbuf.size()) {
            rbuf.resize(8192);
            std::int64_t n = ReadHost(*this, rbuf.data(), static_cast<std::int64_t>(rbuf.size()), err);
            rbuf.resize(static_cast<std::size_t>(n));
            rpos = 0;
            if (n == 0) {
                atEnd = true;
                return -1;
            }
        }
        unsigned char c = static_cast<unsigned char>(rbuf[rpos]);
        if (c == 0x1A) {
            atEnd = true;
            return -1;
        }
        return c;
    }
    int flush() {
        if (wbuf.empty()) return 0;
        int err;
        std::int64_t n = WriteHost(*this, wbuf.data(), static_cast<std::int64_t>(wbuf.size()), err);
        bool shortWrite = n < static_cast<std::int64_t>(wbuf.size());
        wbuf.clear();
        if (err || shortWrite) err = err ? err : 101;
        if (err && !writeFailure) writeFailure = err;
        return err;
    }
};

DosText::DosText() : impl_(std::make_unique<Impl>()) {}
// A text file that goes out of use without Close still gets what was written to it.
DosText::~DosText() {
    if (impl_->open() && impl_->mode == Impl::Output) impl_->flush();
}

void Assign(DosText& t, std::string_view name) {
    auto* i = t.impl();
    i->drop();
    i->mode = DosText::Impl::Closed;
    i->reset();
    i->name = name;
    i->assigned = true;
}

namespace {
void OpenText(DosText& t, Open how) {
    auto* i = t.impl();
    if (!i->assigned) return SetInOutRes(102);
    if (i->open()) {
        if (i->mode == DosText::Impl::Output) i->flush();
        i->drop();
    }
    i->mode = DosText::Impl::Closed;
    i->reset();
    if (int c = OpenHost(*i, how)) return SetInOutRes(c);
    if (how == Open::Append) {
        // Text ended by Ctrl-Z continues in front of it.
        off_t size = lseek(i->fd, 0, SEEK_END);
        off_t from = std::max<off_t>(0, size - 128);
        char tail[128];
        ssize_t n = pread(i->fd, tail, static_cast<std::size_t>(size - from), from);
        for (ssize_t k = 0; k < n; ++k)
            if (tail[k] == 0x1A) {
                if (ftruncate(i->fd, from + k) == 0) size = from + k;
                break;
            }
        lseek(i->fd, size, SEEK_SET);
    }
    i->mode = how == Open::Read ? DosText::Impl::Input : DosText::Impl::Output;
}
}  // namespace

void Reset(DosText& t) { OpenText(t, Open::Read); }
void Rewrite(DosText& t) { OpenText(t, Open::Create); }
void Append(DosText& t) { OpenText(t, Open::Append); }

void Close(DosText& t) {
    auto* i = t.impl();
    if (!i->open()) return SetInOutRes(103);
    if (i->canWrite) StopPoint("close");
    int err = i->mode == DosText::Impl::Output ? i->flush() : 0;
    if (i->wrote && !i->created) MarkArchive(*i);
    const int finished = FinishReplacement(*i);
    i->drop();
    i->mode = DosText::Impl::Closed;
    i->reset();
    SetInOutRes(err ? err : finished);
}

void Abandon(DosText& t) {
    auto* i = t.impl();
    if (!i->open()) return SetInOutRes(103);
    i->wbuf.clear();
    Abandon(static_cast<OpenFile&>(*i));
    i->mode = DosText::Impl::Closed;
    i->reset();
}

namespace {
bool ReadyForInput(DosText::Impl* i) {
    if (!i->open()) {
        SetInOutRes(103);
        return false;
    }
    if (i->mode != DosText::Impl::Input) {
        SetInOutRes(104);
        return false;
    }
    return true;
}
bool ReadyForOutput(DosText::Impl* i) {
    if (!i->open()) {
        SetInOutRes(103);
        return false;
    }
    if (i->mode != DosText::Impl::Output) {
        SetInOutRes(105);
        return false;
    }
    return true;
}
// Takes the line end that `c`, just taken, begins: LF, CR LF or a lone CR, as DOS reads text.
// True when c was one.
bool TakeLineEnd(DosText::Impl* i, int c, int& err) {
    if (c == '\r') {
        if (i->peek(err) == '\n') ++i->rpos;
        return true;
    }
    return c == '\n';
}
void SkipLine(DosText::Impl* i) {
    int err;
    for (int c; (c = i->peek(err)) >= 0;) {
        ++i->rpos;
        if (TakeLineEnd(i, c, err)) break;
    }
    SetInOutRes(err);
}
}  // namespace

void Flush(DosText& t) {
    auto* i = t.impl();
    if (!ReadyForOutput(i)) return;
    SetInOutRes(i->flush());
}

bool Eof(DosText& t) {
    auto* i = t.impl();
    if (!ReadyForInput(i)) return true;
    int err;
    bool end = i->peek(err) < 0;
    SetInOutRes(err);
    return end;
}

void ReadLn(DosText& t, std::string& line, std::size_t maxLength) {
    line.clear();
    auto* i = t.impl();
    if (!ReadyForInput(i)) return;
    int err = 0;
    for (int c; (c = i->peek(err)) >= 0;) {
        ++i->rpos;
        if (TakeLineEnd(i, c, err)) break;
        if (line.size() < maxLength) line += static_cast<char>(c);
    }
    SetInOutRes(err);
}

void ReadInt(DosText& t, long& value) {
    auto* i = t.impl();
    if (!ReadyForInput(i)) return;
    int err = 0;
    int c;
    while ((c = i->peek(err)) == ' ' || c == '\t' || c == '\r' || c == '\n') ++i->rpos;
    if (err) return SetInOutRes(err);
    std::string tok;
    while ((c = i->peek(err)) >= 0 && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
        tok += static_cast<char>(c);
        ++i->rpos;
    }
    if (err) return SetInOutRes(err);
    // A number is decimal with an optional sign, or hexadecimal after "$".
    std::size_t k = 0;
    bool neg = false;
    if (k < tok.size() && (tok[k] == '+' || tok[k] == '-')) neg = tok[k++] == '-';
    int base = 10;
    if (k < tok.size() && tok[k] == '$') {
        base = 16;
        ++k;
    }
    if (k >= tok.size()) return SetInOutRes(106);  // no digits (also: the text ended)
    long long v = 0;
    for (; k < tok.size(); ++k) {
        char ch = tok[k];
        int d = (ch >= '0' && ch <= '9') ? ch - '0'
                : (base == 16 && ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                : (base == 16 && ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                                          : -1;
        if (d < 0) return SetInOutRes(106);
        v = v * base + d;
        if (v > 2147483648LL) return SetInOutRes(106);
    }
    if (neg) v = -v;
    if (v > 2147483647LL) return SetInOutRes(106);
    value = static_cast<long>(v);
}

void ReadLnInt(DosText& t, long& value) {
    ReadInt(t, value);
    auto* i = t.impl();
    if (i->open() && i->mode == DosText::Impl::Input) SkipLine(i);
}

void Write(DosText& t, std::string_view text) {
    auto* i = t.impl();
    if (!ReadyForOutput(i)) return;
    i->wbuf.append(text);
    if (i->wbuf.size() >= 8192) SetInOutRes(i->flush());
}

void WriteLn(DosText& t, std::string_view text) {
    auto* i = t.impl();
    if (!ReadyForOutput(i)) return;
    i->wbuf.append(text);
    i->wbuf.append("\r\n");
    if (i->wbuf.size() >= 8192) SetInOutRes(i->flush());
}

}  // namespace pc
