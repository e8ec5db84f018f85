// Directory search (find first / find next), attributes and time stamps by name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "dos/Dos.h"
#include "dos/DosNames.h"
#include "dos/DosState.h"

namespace pc {

using namespace dosl;

namespace {

// What a search reports of one entry.
struct Found {
    std::uint32_t index = 0;  // in the listing
    bool present = false;     // false: gone since the listing was read
    std::uint8_t attr = 0;
    std::int32_t time = 0;
    std::int64_t size = 0;
};

struct FindState {
    std::shared_ptr<const Listing> listing;
    std::string hostDir;
    int drive = 0;
    int fd = -1;
    names::Padded mask{};
    std::uint8_t attr = 0;
    int dots = 0;  // 0 ".", 1 "..", 2 the entries
    std::size_t next = 0;  // in the listing's order
    timespec start{};       // before the listing was looked up
    bool recording = false;  // a search of every file that may leave the directory a record
    ~FindState() {
        if (fd >= 0) close(fd);
    }
    // The directory is opened at the first entry looked at: a search that its mask and the
    // types decide alone (no entry of a mask) never opens it.
    bool Open() {
        if (fd < 0) fd = OpenBeneath(drive, hostDir, O_RDONLY | O_DIRECTORY);
        return fd >= 0;
    }
    // An entry the search may report at all, decided by its name and the type the directory
    // read gave before it is looked at: a directory when none is asked for, anything else
    // when only directories are, a host name with a leading dot (always hidden) when hidden
    // entries are not asked for, a DOS name the mask does not match.
    bool Candidate(const Entry& e) const {
        if (e.kind == Kind::Blocked || e.kind == Kind::Gone) return false;
        if (e.kind == Kind::Dir ? !(attr & Directory) : (attr & SubdirectoriesOnly) != 0) return false;
        if (e.host[0] == '.' && !(attr & Hidden)) return false;
        return names::MatchPadded(mask, names::PadName(e.dos));
    }
    void Look(Found& r) const {
        const Entry& e = listing->entries[r.index];
        // A search of subdirectories only takes a subdirectory's look from the last one while
        // the watch of this directory has told of no change of its attributes. A link's target
        // and another file system's root are not told of to this directory's watch.
        const bool keepable = (attr & SubdirectoriesOnly) && e.dirType == DT_DIR && listing->watch >= 0;
        if (keepable && e.lookKept) {
            r.present = true;
            r.attr = e.keptAttr;
            r.time = e.keptTime;
            r.size = 0;
            return;
        }
        struct stat st;
        r.present = fstatat(fd, e.host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!r.present) return;
        // A link (one that stays on the drive, or one put in place of the entry since) is
        // looked at where it leads beneath the drive's root.
        HostFd target(-1);
        if (S_ISLNK(st.st_mode)) {
            target.fd = OpenBeneath(drive, JoinHost(hostDir, e.host), O_PATH);
            r.present = target.fd >= 0 && fstat(target.fd, &st) == 0;
            if (!r.present) return;
        }
        r.attr = AttrOf(*listing, e, fd, target.fd, st);
        r.time = PackHostTime(st.st_mtim);
        r.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
        if (keepable && S_ISDIR(st.st_mode) && st.st_dev == listing->dev) {
            e.keptAttr = r.attr;
            e.keptTime = r.time;
            e.lookKept = true;
        }
    }
    void KeepRecord() const;
};

// A search that looked at every file of a large directory leaves what it found in the
// directory's attribute record, when too many files were not answered by the one there.
void FindState::KeepRecord() const {
    std::size_t covered = 0, unanswered = 0;
    const AttributeRecord& old = listing->record;
    for (const Entry& e : listing->entries) {
        if (!RecordCovers(e)) continue;
        ++covered;
        int stored;
        if (e.attrCtime.tv_sec < 0 || !old.Answers(e.attrCtime, e.attrIno, stored)) ++unanswered;
    }
    if (unanswered < std::max<std::size_t>(32, covered / 16)) return;
    AttributeRecord written;
    if (fd < 0 || !KeepWatched(hostDir, listing.get()) || !WriteAttributeRecord(fd, start, *listing, written)) return;
    listing->record = std::move(written);
    ListingRestamped(hostDir, listing.get());
}

bool Allowed(std::uint8_t entryAttr, std::uint8_t asked) {
    if ((asked & SubdirectoriesOnly) && !(entryAttr & Directory)) return false;  // a file now
    return (entryAttr & (Hidden | SysFile | Directory) & ~asked) == 0;
}

// ".." of a directory below the root: the host's own, which lies on the drive, except for
// the drive's root itself reached through a link, whose ".." is looked up by its path.
bool ParentStat(const FindState& f, struct stat& st) {
    const Listing* root = CachedListing(drives[f.drive].root);
    if (root && (root->dev != f.listing->dev || root->ino != f.listing->ino)) return fstatat(f.fd, "..", &st, 0) == 0;
    const std::size_t slash = f.hostDir.rfind('/');
    HostFd parent(OpenBeneath(f.drive, slash == 0 ? std::string("/") : f.hostDir.substr(0, slash), O_PATH));
    return parent.fd >= 0 && fstat(parent.fd, &st) == 0;
}

void CannotOpen(SearchRec& s) {
    DosError = DosCode(errno, 3);
    s.state.reset();
}

void Next(SearchRec& s) {
    auto* f = static_cast<FindState*>(s.state.get());
    if (!f) {
        DosError = 18;
        return;
    }
    while (f->dots < 2) {
        int which = f->dots++;
        const char* name = which == 0 ? "." : "..";
        if (!(f->attr & Directory) || !names::MatchPadded(f->mask, names::PadName(name))) continue;
        if (!f->Open()) return CannotOpen(s);
        struct stat st;
        if (which == 0 ? fstat(f->fd, &st) != 0 : !ParentStat(*f, st)) continue;
        s.Attr = Directory;
        s.Time = PackHostTime(st.st_mtim);
        s.Size = 0;
        s.Name = name;
        DosError = 0;
        return;
    }
    const auto& entries = f->listing->entries;
    // One entry looked at a time: the host serves stats in parallel, but more threads cost
    // more processor time in its locks than they save, and a search that stops early (a full
    // list) looks at no entry it does not report.
    while (f->next < entries.size()) {
        Found r;
        r.index = entries.InOrder(f->next++);
        if (!f->Candidate(entries[r.index])) continue;
        if (!f->Open()) return CannotOpen(s);
        f->Look(r);
        if (!r.present || !Allowed(r.attr, f->attr)) continue;
        s.Attr = r.attr;
        s.Time = r.time;
        s.Size = r.size;
        s.Name = entries[r.index].Shown();
        DosError = 0;
        return;
    }
    if (f->recording) f->KeepRecord();
    s.state.reset();
    DosError = 18;
}

}  // namespace

void FindFirst(std::string_view pathMask, std::uint8_t attr, SearchRec& s) {
    s.state.reset();
    std::size_t cut = pathMask.find_last_of("\\/");
    if (cut == std::string_view::npos) cut = (pathMask.size() >= 2 && pathMask[1] == ':') ? 1 : std::string_view::npos;
    std::string_view dirPart = cut == std::string_view::npos ? std::string_view() : pathMask.substr(0, cut + 1);
    std::string_view mask = cut == std::string_view::npos ? pathMask : pathMask.substr(cut + 1);
    DosPath p;
    if (int c = ParsePath(dirPart, false, p)) {
        DosError = c == 2 ? 3 : c;
        return;
    }
    timespec start{};
    clock_gettime(CLOCK_REALTIME, &start);
    std::string host;
    std::shared_ptr<const Listing> listing;
    if (int c = ResolveDir(p, p.parts.size(), host, &listing, true, true)) {
        DosError = c;
        return;
    }
    std::string canon;
    // The drives have no volume labels: a search for labels alone finds nothing.
    if (attr == VolumeID || !names::CanonicalComponent(mask, true, canon)) {
        DosError = 18;
        return;
    }
    auto f = std::make_shared<FindState>();
    f->listing = std::move(listing);
    f->hostDir = std::move(host);
    f->drive = p.drive;
    f->mask = names::PadMask(canon);
    f->attr = attr;
    f->dots = p.parts.empty() || (attr & SubdirectoriesOnly) ? 2 : 0;
    f->start = start;
    // A search for subdirectories looks at no file: it has nothing to record.
    f->recording = f->listing->recordable && !drives[p.drive].readOnly && !(attr & SubdirectoriesOnly) &&
                   std::all_of(f->mask.begin(), f->mask.end(), [](char c) { return c == '?'; });
    s.state = f;
    Next(s);
}

void FindNext(SearchRec& s) { Next(s); }

namespace {
// The entry a resolved path names, stat'ed; DosError and false when there is none.
bool Existing(Target& t, struct stat& st) {
    if (t.isRoot || !t.entry || StatEntry(t, st) != 0) {
        DosError = 2;
        return false;
    }
    return true;
}

// Looks up an existing entry by DOS name; DosError and false when there is none.
bool Existing(std::string_view name, Target& t, struct stat& st) {
    if (int c = ResolveTarget(name, t)) {
        // The attribute and time services name a file by its path: DOS reports a drive that
        // does not exist there as a path that is not found.
        DosError = c == 15 ? 3 : c;
        return false;
    }
    return Existing(t, st);
}

}  // namespace

bool SameFile(std::string_view a, std::string_view b) {
    Target ta, tb;
    // Both names are looked up before either file is: a name without an entry (a copy's new
    // destination) settles it without asking the host.
    if (ResolveTarget(a, ta) != 0 || ta.isRoot || !ta.entry) return false;
    if (ResolveTarget(b, tb, nullptr, false) != 0 || tb.isRoot || !tb.entry) return false;
    struct stat sa, sb;
    if (StatEntry(ta, sa) != 0 || StatEntry(tb, sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

int DriveOf(std::string_view name) {
    DosPath p;
    ParsePath(name, false, p);
    return p.drive;
}

// Existing, for the services that change an entry: a write-protected disk refuses (150).
// The entry is opened (a link's target on the drive) and `file` acts on what was looked at.
bool ExistingOnWritableDisk(std::string_view name, Target& t, struct stat& st, HostFd& file) {
    if (!Existing(name, t, st)) return false;
    if (drives[DriveOf(name)].readOnly) {
        DosError = 150;
        return false;
    }
    file.fd = OpenEntry(t, O_PATH);
    if (file.fd < 0 || fstat(file.fd, &st) != 0) {
        DosError = DosCode(errno);
        return false;
    }
    return true;
}
}  // namespace

void GetFAttr(std::string_view name, std::uint16_t& attr) {
    Target t;
    struct stat st;
    if (int c = ResolveTarget(name, t)) {
        DosError = c == 15 ? 3 : c;  // as Existing reports it
        return;
    }
    // A root has no entry of its own; it answers as a directory, so that a program can test
    // any directory of a path, a root included, for existence.
    if (t.isRoot) {
        attr = Directory;
        DosError = 0;
        return;
    }
    if (!Existing(t, st)) return;
    // The attribute the listing's last look at the unchanged file read stays the answer.
    const bool link = t.entry->dirType == DT_LNK;
    HostFd target(link ? OpenEntry(t, O_PATH) : -1);
    if (DirFd(t) < 0 || (link && target.fd < 0)) {
        DosError = DosCode(errno);
        return;
    }
    attr = AttrOf(*t.listing, *t.entry, DirFd(t), target.fd, st);
    DosError = 0;
}

void SetFAttr(std::string_view name, std::uint16_t attr) {
    Target t;
    struct stat st;
    HostFd file(-1);
    if (!ExistingOnWritableDisk(name, t, st, file)) return;
    const std::string path = FdPath(file.fd);
    if (attr & (VolumeID | Directory)) {
        DosError = 5;
        return;
    }
    // Setting what the entry already shows changes nothing: the host file is not touched (a
    // file that stores no attribute and is set to archive alone goes on storing none).
    constexpr std::uint16_t settable = ReadOnly | Hidden | SysFile | Archive;
    if ((AttrOf(*t.listing, *t.entry, DirFd(t), file.fd, st) & settable) == (attr & settable)) {
        DosError = 0;
        return;
    }
    bool dir = S_ISDIR(st.st_mode);
    const std::uint8_t stored = static_cast<std::uint8_t>((attr & (ReadOnly | Hidden | SysFile | Archive)) | (dir ? Directory : 0));
    if (dir) {
        StoreXattr(path, stored);
        DosError = 0;
        return;
    }
    // The host lets only a user who may write a file store its extended attributes: a
    // read-only file takes them while it has the owner's write permission for a moment.
    mode_t m = st.st_mode & 07777;
    mode_t want = (attr & ReadOnly) ? (m & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (m | S_IWUSR);
    mode_t whileStoring = m | S_IWUSR;
    if (whileStoring != m && chmod(path.c_str(), whileStoring) != 0) {
        DosError = DosCode(errno);
        return;
    }
    StoreXattr(path, stored);
    if (want != whileStoring && chmod(path.c_str(), want) != 0) {
        DosError = DosCode(errno);
        return;
    }
    DosError = 0;
}

void GetFTime(std::string_view name, std::int32_t& time) {
    Target t;
    struct stat st;
    if (!Existing(name, t, st)) return;
    time = PackHostTime(st.st_mtim);
    DosError = 0;
}

void SetFTime(std::string_view name, std::int32_t time) {
    Target t;
    struct stat st;
    HostFd file(-1);
    if (!ExistingOnWritableDisk(name, t, st, file)) return;
    if (ReadOnlyMode(st)) {
        DosError = 5;
        return;
    }
    timespec ts[2];
    ts[0].tv_sec = 0;
    ts[0].tv_nsec = UTIME_OMIT;
    ts[1].tv_sec = HostTimeOf(time);
    ts[1].tv_nsec = 0;
    DosError = utimensat(AT_FDCWD, FdPath(file.fd).c_str(), ts, 0) == 0 ? 0 : DosCode(errno);
}

}  // namespace pc
