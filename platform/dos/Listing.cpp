// The listing cache: one read of a host directory gives every entry its DOS name (the names
// the run gave before stay with their entries); the result is kept while the directory is
// unchanged. On a local file system the host tells of every change to a directory that the
// cache holds (inotify): a listing is used without looking at the directory again until an
// entry is made, removed or renamed in it, or the directory itself is moved or removed, by
// anyone but this program's own layer calls, which apply their changes to the listing
// themselves. Elsewhere a listing is kept while the directory's inode, modification and change
// time stay the same.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Internal.h"
#include "dos/DosNames.h"
#include "dos/DosState.h"
#include "dos/NoticeSignal.h"
#include "dos/Replace.h"

namespace pc::dosl {

bool LocalFileSystem(int dirFd, dev_t dev) {
    // Never destroyed: exit procedures still resolve paths after static objects are gone.
    static auto& known = *new std::unordered_map<dev_t, bool>;
    auto it = known.find(dev);
    if (it != known.end()) return it->second;
    struct statfs sf;
    if (fstatfs(dirFd, &sf) != 0) return false;
    bool local = false;
    switch (static_cast<unsigned long>(sf.f_type)) {
    case EXT4_SUPER_MAGIC: case XFS_SUPER_MAGIC: case BTRFS_SUPER_MAGIC: case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC: case 0x2011BAB0UL /* exfat */: case MSDOS_SUPER_MAGIC:
        local = true;
    }
    return known[dev] = local;
}

namespace {

// FUSE: its daemon answers a directory read afresh, while its kernel side may answer a look
// at the directory's time stamps from what it cached (its attribute timeout).
bool StampsMayLag(int dirFd, dev_t dev) {
    static auto& known = *new std::unordered_map<dev_t, bool>;
    auto it = known.find(dev);
    if (it != known.end()) return it->second;
    struct statfs sf;
    return known[dev] = fstatfs(dirFd, &sf) == 0 && static_cast<unsigned long>(sf.f_type) == 0x65735546UL;
}

// Never destroyed: freeing every cached entry at the program's end would only cost time.
auto& cache = *new std::unordered_map<std::string, std::shared_ptr<Listing>, names::NameHash, std::equal_to<>>;
std::uint64_t directoryReads = 0;

// The names a listing gave that the run's memory does not have yet go there before the listing
// is dropped, changed or read again (a read again must give the entries the same names), and
// before a child program runs and at the program's end (WriteNames): a directory listed once
// costs no remembering.
void RememberGiven(const std::string& hostDir, Listing& l) {
    if (l.unremembered.empty()) return;
    std::vector<std::pair<std::string_view, std::string_view>> given;
    std::size_t unseen = 0;  // kept at the front, for a program that may see them later
    for (std::uint32_t i : l.unremembered) {
        const Entry& e = l.entries[i];
        if (e.dos.empty()) continue;  // removed since
        if (e.shown) given.emplace_back(e.host, e.dos);
        else l.unremembered[unseen++] = i;
    }
    l.unremembered.resize(unseen);
    RememberNames(hostDir, given);
}

// How many times a listing left the cache (or every listing lost its watch). While it stays
// the same, every listing watched at some moment is still cached and watched: a watch ends
// only with the listings it serves, and a listing is replaced in place only when it has none.
std::uint64_t departures = 0;

auto Erase(std::unordered_map<std::string, std::shared_ptr<Listing>>::iterator it) {
    ++departures;
    return cache.erase(it);
}

// The directory a search read last, kept open when every directory above it was watched and
// it is not: its next check looks at it through the descriptor (fstat) instead of walking
// its host path again. The path still leads to it while no watched listing left the cache
// since it was opened (`departures`): each directory above was watched all that time, and a
// rename or removal of any of them, or of this one in its parent, was told of and dropped
// the listings below, which counts as a departure. It is closed at the next such read, when
// the cache is dropped, and at the start of the second layer call after its read that
// resolves a path, so that an idle program holds no directory open.
struct KeptDir {
    std::string path;
    int fd = -1;
    std::uint64_t departuresAtOpen = 0;
    int callsSince = 0;  // layer calls that took the notices since its read
    void Close() {
        if (fd >= 0) close(fd);
        fd = -1;
        path.clear();
    }
    bool Serves(const std::string& hostDir) const { return fd >= 0 && departuresAtOpen == departures && path == hostDir; }
};
KeptDir kept;

// Drops one cached listing, its names remembered.
auto Drop(std::unordered_map<std::string, std::shared_ptr<Listing>>::iterator it) {
    RememberGiven(it->first, *it->second);
    return Erase(it);
}

void DropAll() {
    for (auto it = cache.begin(); it != cache.end();) it = Drop(it);
}

// --- change notification --------------------------------------------------------------------
// IN_ATTRIB of an entry drops only the look kept of it (a subdirectory's attributes, for
// searches of subdirectories only); the listing itself stays.
constexpr std::uint32_t WatchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                         IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;
int notifyFd = -1;
bool notifyTried = false;
std::unordered_map<int, std::vector<std::string>> watchedDirs;  // watch -> host paths cached under it
std::uint64_t uses = 0;  // listings looked up, for their lastUse
std::uint64_t watchOrder = 0;  // watches begun, for a listing's watchedFrom
std::uint64_t callsTaken = 0;  // layer calls that took the notices
// An event that one of the layer's own calls causes, taken from the queue without effect. The
// call applies its change to the listing at once and leaves the event in the queue: the next
// call takes it with whatever else came, in the one read it makes anyway.
struct OwnEvent {
    int watch;
    std::uint32_t kinds;
    std::string name;
};
std::vector<OwnEvent> ownEvents;

// Ends every watch (with the cache it served). The watches are removed one by one: closing
// the notification descriptor would wait for the host to retire all of them at once.
std::unordered_set<int> aboveRoots;  // watches of drives' roots and the directories above them
std::uint64_t rootsEpoch = 1;        // counts the moves and removals told of by aboveRoots

void StopWatching() {
    for (const auto& [wd, dirs] : watchedDirs) inotify_rm_watch(notifyFd, wd);
    for (int wd : aboveRoots)
        if (!watchedDirs.count(wd)) inotify_rm_watch(notifyFd, wd);
    watchedDirs.clear();
    aboveRoots.clear();
    ++rootsEpoch;
    ownEvents.clear();
}

// The same at the program's end, where closing the descriptor would make the ending process
// wait as long (about 15 ms). Listings still used by later exit procedures are checked by
// their time stamps, and no directory is watched again.
void StopWatchingAtEnd() {
    StopWatching();
    ++departures;
    for (auto& entry : cache) entry.second->watch = -1;
    notifyFd = -1;  // closed by the host at the end, with no watch left to retire
}

// Asks the host to tell of every change to a directory on a local file system (-1: it
// cannot, and the listing is checked by its time stamps).
int watchLimit = -1;  // LimitWatchesForTests
constexpr long long MountsAskedEvery = 50'000'000;  // ns

// At the limit the host refuses a new watch, while a directory watched already gets its own.
bool RefusedByLimit(const std::string& hostDir) {
    if (watchLimit < 0 || watchedDirs.size() < static_cast<std::size_t>(watchLimit)) return false;
    int wd = inotify_add_watch(notifyFd, hostDir.c_str(), WatchedChanges | IN_MASK_CREATE);
    if (wd < 0) return errno != EEXIST;
    inotify_rm_watch(notifyFd, wd);
    return true;
}

// Whether the host tells of changes at all (its notification opened at the first need).
bool Notifying() {
    if (watchLimit == 0) return false;
    if (!notifyTried) {
        notifyTried = true;
        notifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notifyFd >= 0) {
            ArmNoticeSignal(notifyFd);
            std::atexit(StopWatchingAtEnd);
        }
    }
    return notifyFd >= 0;
}

int Watch(const std::string& hostDir, Listing& l) {
    if (!Notifying() || RefusedByLimit(hostDir)) return -1;
    int wd = inotify_add_watch(notifyFd, hostDir.c_str(), WatchedChanges);
    if (wd < 0) return -1;
    auto& dirs = watchedDirs[wd];
    if (std::find(dirs.begin(), dirs.end(), hostDir) == dirs.end()) dirs.push_back(hostDir);
    l.watchedFrom = ++watchOrder;
    return wd;
}

// Drops the cached listing of a host directory and of every directory below it: the path of
// a directory below may now lead elsewhere (a directory moved, a link replaced).
void DropTree(const std::string& hostDir) {
    std::string below = hostDir == "/" ? "/" : hostDir + "/";
    for (auto it = cache.begin(); it != cache.end();)
        it = (it->first == hostDir || it->first.compare(0, below.size(), below) == 0) ? Drop(it) : std::next(it);
}

// The layer changed a directory through one of its paths: the listings of its other paths
// (links to it) share the watch, whose notice of the change is taken as the layer's own, and
// did not take the change: they are read again.
void DropOtherPaths(int wd, const std::string& used) {
    auto w = watchedDirs.find(wd);
    if (w == watchedDirs.end()) return;
    if (w->second.size() < 2) return;
    const std::vector<std::string> paths = w->second;  // DropTree may drop `used` with one above
    for (const std::string& other : paths)
        if (other != used) DropTree(other);
}

// The cache holds this many listings (and the host as many watches) at most: a walk through
// a large tree drops the listings it used longest ago, never the ones of the path it is on,
// which each step uses again. A listing goes with every listing below it: the path of one
// below is known to lead to it only while the directories above are watched (a path is
// resolved from the top, so the listings above were used just before it and would go first).
constexpr std::size_t MaxCached = 512;

void DropLeastUsed() {
    std::vector<std::pair<std::uint64_t, const std::string*>> byUse;
    byUse.reserve(cache.size());
    for (const auto& [dir, l] : cache) byUse.emplace_back(l->lastUse, &dir);
    auto cut = byUse.begin() + static_cast<std::ptrdiff_t>(byUse.size() / 4);
    std::nth_element(byUse.begin(), cut, byUse.end());
    std::unordered_set<std::string_view> dropped;  // views of the cache's own keys
    for (auto it = byUse.begin(); it != cut; ++it) dropped.insert(*it->second);
    auto below = [&dropped](std::string_view path) {
        for (;;) {
            const std::size_t slash = path.rfind('/');
            if (slash == std::string_view::npos) return false;
            path = path.substr(0, slash == 0 ? 1 : slash);
            if (dropped.count(path)) return true;
            if (slash == 0) return false;
        }
    };
    std::vector<std::string> going(dropped.begin(), dropped.end());
    for (const auto& entry : cache)
        if (!dropped.count(entry.first) && below(entry.first)) going.push_back(entry.first);
    for (const std::string& dir : going) {
        auto c = cache.find(dir);
        int wd = c->second->watch;
        Drop(c);
        auto w = watchedDirs.find(wd);
        if (w == watchedDirs.end()) continue;
        std::erase(w->second, dir);
        // The host's watch ends with the last listing it serves (a directory reached by two
        // paths shares one).
        bool serves = std::any_of(w->second.begin(), w->second.end(), [](const std::string& p) { return cache.count(p) > 0; });
        if (!serves && !aboveRoots.count(wd)) {
            inotify_rm_watch(notifyFd, wd);
            watchedDirs.erase(w);
        }
    }
}

// Drops the listings a watch serves (a notice came for it); an ended watch is forgotten.
void DropWatched(int wd, bool ended) {
    auto w = watchedDirs.find(wd);
    if (w == watchedDirs.end()) return;
    for (const std::string& d : w->second) DropTree(d);
    if (ended) watchedDirs.erase(w);
    else w->second.clear();  // listed again when read again
}

// An entry's attributes changed (or the directory's own, which its parent's watch tells of).
void ForgetKeptLook(int wd, std::string_view name) {
    if (name.empty()) return;
    auto w = watchedDirs.find(wd);
    if (w == watchedDirs.end()) return;
    for (const std::string& dir : w->second) {
        auto it = cache.find(dir);
        if (it == cache.end()) continue;
        if (const Entry* e = it->second->FindHost(name)) e->lookKept = false;
    }
}

// Whether a file system was mounted or unmounted anywhere in this program's view of the host:
// a mount over a listed directory (or one above it) tells its watch nothing. The host marks
// the mount table changed, and polling it takes the mark; it is asked at most every 50 ms, so
// that a walk's many calls cost no poll each.
bool MountsChanged() {
    static const int mounts = open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    static long long askedAt = -MountsAskedEvery;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    if (mounts < 0 || Nanoseconds(now) - askedAt < MountsAskedEvery) return false;
    askedAt = Nanoseconds(now);
    pollfd p{mounts, POLLPRI, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLPRI));
}

// Takes what the host told of changes since the last call.
void TakeNotices() {
    ++callsTaken;
    if (kept.fd >= 0 && ++kept.callsSince > 1) kept.Close();
    if (MountsChanged()) {
        DropAll();
        ++rootsEpoch;
    }
    if (notifyFd < 0) return;
    // The queue holds something only when the host signalled it or the layer's own change
    // left its notice there (NoticeSignal.h).
    const bool signalled = NoticesMayHaveCome();
    if (!signalled && ownEvents.empty()) return;
    alignas(inotify_event) char buf[16384];
    for (;;) {
        ssize_t n = read(notifyFd, buf, sizeof buf);
        if (n <= 0) break;
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            p += sizeof(inotify_event) + ev->len;
            if (ev->mask & IN_Q_OVERFLOW) {
                DropAll();
                ++rootsEpoch;
                continue;
            }
            if ((ev->mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED)) && aboveRoots.count(ev->wd)) {
                ++rootsEpoch;  // a drive's root, or a directory above it, moved or went
                if (ev->mask & IN_IGNORED) aboveRoots.erase(ev->wd);
            }
            std::string_view name = ev->len ? std::string_view(ev->name) : std::string_view();
            if ((ev->mask & ~(IN_ATTRIB | IN_ISDIR)) == 0) {
                ForgetKeptLook(ev->wd, name);
                continue;
            }
            auto own = std::find_if(ownEvents.begin(), ownEvents.end(), [&](const OwnEvent& o) {
                return o.watch == ev->wd && (o.kinds & ev->mask) && o.name == name;
            });
            if (own != ownEvents.end()) {
                ownEvents.erase(own);
                continue;
            }
            DropWatched(ev->wd, ev->mask & IN_IGNORED);
        }
        // A read gives every event queued that fits: with room left for the largest one, the
        // queue was empty (no read more to find that out).
        if (static_cast<std::size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buf) break;
    }
    // The host queues the events of a change before the change returns: one of the layer's
    // own that did not come (a queue that overflowed) leaves its listing unsure.
    for (const OwnEvent& lost : ownEvents) DropWatched(lost.watch, false);
    ownEvents.clear();
}

bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// A link is an entry when it leads to a file or directory of the drive: resolved as every
// host call resolves it, beneath the drive's root (dangling, a loop or a way out: none).
Kind KindOfLink(int d, const std::string& full) {
    HostFd target(OpenBeneath(d, full, O_PATH));
    struct stat st;
    if (target.fd < 0 || fstat(target.fd, &st) != 0) return Kind::Blocked;
    if (S_ISDIR(st.st_mode)) return Kind::Dir;
    if (S_ISREG(st.st_mode)) return Kind::File;
    return Kind::Blocked;
}

// Attributes read for the entries of the previous listing stay valid for the same entries.
// (The new listing is the read's alone, in the order of its positions.)
void CarryAttributes(Listing& l, const Listing& old) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < l.entries.size(); ++i) {
        Entry& e = l.entries[i];
        while (k < old.entries.size() && old.entries[old.entries.InOrder(k)].host < e.host) ++k;
        if (k == old.entries.size()) break;
        if (const Entry& o = old.entries[old.entries.InOrder(k)]; o.host == e.host) {
            e.attrCtime = o.attrCtime;
            e.storedAttr = o.storedAttr;
            e.attrIno = o.attrIno;
        }
    }
}

// An open directory, closed when it goes out of scope or once it is read.
struct OpenDir {
    int fd;
    OpenDir(int d, const std::string& path) : fd(OpenBeneath(d, path, O_RDONLY | O_DIRECTORY)) {}
    ~OpenDir() { Close(); }
    void Close() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    OpenDir(const OpenDir&) = delete;
    OpenDir& operator=(const OpenDir&) = delete;
};

// Reads the directory open as `dir` (stat'ed with dst) into a new listing and closes it
// unless it may be kept (KeptDir), so that naming the entries holds no descriptor; nullptr
// with errno set when it cannot be read.
// The entries are read straight from the host into one buffer that every read reuses.
std::shared_ptr<Listing> ReadListing(const std::string& hostDir, OpenDir& dir, const struct stat& dst,
                                     const timespec& readStart, int d, bool bySearch, bool mayKeep) {
    ++directoryReads;
    auto l = std::make_shared<Listing>();
    l->local = LocalFileSystem(dir.fd, dst.st_dev);
    l->readAtCall = callsTaken;
    l->freshEachCall = !l->local && StampsMayLag(dir.fd, dst.st_dev);
    l->racy = WithinSlack(dst.st_mtim, readStart) || WithinSlack(dst.st_ctim, readStart);
    // Watched before it is read: a change during the read is told of and makes the next use
    // read it again. A search's listing of a directory that changed no time near the read is
    // checked by its time stamps instead until another use needs the watch (GetListing).
    if (l->local && (!bySearch || l->racy)) l->watch = Watch(hostDir, *l);
    // A large directory holds about one entry per 32 bytes: room made once spares growing the
    // list step by step (a small one grows in a few steps; room for a block's worth would
    // cost more than it spares).
    std::vector<Entry> list;
    if (dst.st_size > 16384) list.reserve(static_cast<std::size_t>(std::min<off_t>(dst.st_size / 32, 1 << 20)));
    alignas(dirent64) static char buf[65536];
    for (;;) {
        ssize_t n = getdents64(dir.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return nullptr;
        if (n == 0) break;
        // Room for the entries of this read at once: a small directory's list is made in one
        // allocation, a large one's grows by doubling at most.
        std::size_t read = 0;
        for (ssize_t at = 0; at < n; at += reinterpret_cast<const dirent64*>(buf + at)->d_reclen) ++read;
        if (list.size() + read > list.capacity()) list.reserve(std::max(list.size() + read, 2 * list.capacity()));
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const dirent64*>(buf + at);
            at += e->d_reclen;
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            // A file being written to replace another is no entry of its own.
            if (IsReplacementName(name)) {
                if (!drives[d].readOnly) RemoveIfAbandoned(dir.fd, name);
                continue;
            }
            Entry& en = list.emplace_back();
            en.host = name;
            en.dirType = e->d_type;
        }
    }
    // A large directory on a local disk may keep what a full search found of its files'
    // attributes (AttributeRecord.cpp): read with it, it spares an attribute read per file.
    if (list.size() >= RecordFrom && l->local) {
        l->recordable = true;
        l->record = ReadAttributeRecord(dir.fd);
    }
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.host < b.host; });
    l->entries.Assign(std::move(list));
    std::vector<std::string_view> named;
    std::vector<std::uint32_t> namedIndex;
    named.reserve(l->entries.size());
    namedIndex.reserve(l->entries.size());
    for (std::size_t i = 0; i < l->entries.size(); ++i) {
        Entry& en = l->entries[i];
        unsigned char t = en.dirType;
        if (t == DT_UNKNOWN) {
            struct stat st;
            if (fstatat(dir.fd, en.host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                t = DT_UNKNOWN;
            else if (S_ISDIR(st.st_mode))
                t = DT_DIR;
            else if (S_ISREG(st.st_mode))
                t = DT_REG;
            else if (S_ISLNK(st.st_mode))
                t = DT_LNK;
            en.dirType = t;  // the calls on the entry tell a link by it
        }
        switch (t) {
        case DT_REG: en.kind = Kind::File; break;
        case DT_DIR: en.kind = Kind::Dir; break;
        case DT_LNK:
            en.kind = KindOfLink(d, JoinHost(hostDir, en.host));
            ++l->links;
            break;
        default: en.kind = Kind::Blocked; break;  // devices, pipes, sockets are no DOS files
        }
        if (en.kind != Kind::Blocked) {
            named.push_back(en.host);
            namedIndex.push_back(static_cast<std::uint32_t>(i));
        }
    }
    if (!mayKeep) dir.Close();
    std::vector<std::size_t> fresh;
    fresh.reserve(named.size());
    std::vector<std::string> dos = names::AssignDosNames(named, RememberedNames(hostDir), fresh);
    l->unremembered.reserve(fresh.size());
    for (std::size_t k : fresh) l->unremembered.push_back(namedIndex[k]);
    l->byDos.Reserve(dos.size(), l->DosOf());
    for (std::size_t k = 0; k < dos.size(); ++k) {
        if (dos[k].empty()) {
            l->entries[namedIndex[k]].kind = Kind::Blocked;
            continue;
        }
        Entry& en = l->entries[namedIndex[k]];
        en.dos = std::move(dos[k]);
    }
    for (std::size_t k = 0; k < dos.size(); ++k) {
        const Entry& en = l->entries[namedIndex[k]];
        if (!en.dos.empty()) l->byDos.Insert(namedIndex[k], l->DosOf());
    }
    l->dev = dst.st_dev;
    l->ino = dst.st_ino;
    l->mtime = dst.st_mtim;
    l->ctime = dst.st_ctim;
    return l;
}

}  // namespace

const Entry* Listing::Find(std::string_view dosName) const {
    std::uint32_t at = byDos.Find(dosName, DosOf());
    if (at == NameIndex::None) return nullptr;
    entries[at].shown = true;  // named by a program
    return &entries[at];
}

const Entry* Listing::FindHost(std::string_view hostName) const {
    const Entry* e = entries.Host(hostName);
    return e && e->kind != Kind::Blocked && e->kind != Kind::Gone ? e : nullptr;
}

bool Listing::HoldsHost(std::string_view hostName) const {
    const Entry* e = entries.Host(hostName);
    return e && e->kind != Kind::Gone;
}

namespace {

// Whether the links of a listing still lead where they led at the read, and stay on the drive
// asking (another drive's root may lie below the one they were decided for): one look per
// link, once per layer call.
bool LinksHold(const std::string& hostDir, const Listing& l, int d) {
    if (l.links == 0 || (l.linksCheckedAt == callsTaken && l.linksCheckedFor == d)) return true;
    for (const Entry& e : l.entries)
        if (e.dirType == DT_LNK && e.kind != Kind::Gone &&
            KindOfLink(d, JoinHost(hostDir, e.host)) != e.kind)
            return false;
    l.linksCheckedAt = callsTaken;
    l.linksCheckedFor = d;
    return true;
}

// Whether the path of a watched listing still leads to the directory it was read from.
bool LeadsThere(const std::string& hostDir, const Listing& l) {
    struct stat st;
    return stat(hostDir.c_str(), &st) == 0 && st.st_dev == l.dev && st.st_ino == l.ino;
}

// Whether a listing without notices still holds: the directory's identity and time stamps
// are the same (errno set when it cannot be looked at). With `watch`, a listing on a local
// disk gets its watch first: a change after the look is told of, one before it shows in it.
// `noticesTaken`: this layer call took the host's notices, so that a directory kept open
// (KeptDir) answers for its path.
bool Unchanged(const std::string& hostDir, Listing& l, bool watch, bool noticesTaken) {
    int wd = watch && l.local ? Watch(hostDir, l) : -1;
    struct stat st;
    const bool throughKept = noticesTaken && kept.Serves(hostDir);
    if (throughKept) {
        if (fstat(kept.fd, &st) != 0) return false;
    } else if (l.local) {
        if (stat(hostDir.c_str(), &st) != 0) return false;
    } else {
        // Opened, as a program reading it would: a network file system asks the server for
        // the directory's time stamps at an open, not at a stat within its attribute cache.
        HostFd dir(open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.fd < 0 || fstat(dir.fd, &st) != 0) return false;
    }
    errno = 0;
    if (!S_ISDIR(st.st_mode) || l.racy || (l.freshEachCall && l.readAtCall != callsTaken) || l.dev != st.st_dev ||
        l.ino != st.st_ino || !Same(l.mtime, st.st_mtim) || !Same(l.ctime, st.st_ctim))
        return false;
    l.watch = wd;
    return true;
}

}  // namespace

bool KeepWatched(const std::string& hostDir, const Listing* seen) {
    auto it = cache.find(hostDir);
    if (it == cache.end() || it->second.get() != seen) return false;
    return seen->watch >= 0 || !seen->local || Unchanged(hostDir, *it->second, true, false);
}

std::shared_ptr<const Listing> GetListing(const std::string& hostDir, int d, bool takeNotices, bool bySearch,
                                          bool watchedAbove, std::uint64_t vouchedBefore) {
    if (takeNotices) TakeNotices();
    auto it = cache.find(hostDir);
    if (it != cache.end() && it->second->watch >= 0) {
        Listing& l = *it->second;
        // The watch tells of changes inside the directory; that its path still leads there
        // only the watch of the directory above tells, if it began first. Else one look
        // answers, and a listing whose directory is another now goes with those below.
        const bool vouched = vouchedBefore == RootFollowed
                                 ? l.dev == drives[d].rootDev && l.ino == drives[d].rootIno
                                 : vouchedBefore != 0 && vouchedBefore < l.watchedFrom;
        if ((vouched || LeadsThere(hostDir, l)) && LinksHold(hostDir, l, d)) {
            l.lastUse = ++uses;
            return it->second;
        }
        DropTree(hostDir);
        it = cache.end();
    }
    if (it != cache.end()) {
        if (Unchanged(hostDir, *it->second, !bySearch, true)) {
            if (LinksHold(hostDir, *it->second, d)) {
                it->second->lastUse = ++uses;
                return it->second;
            }
            DropTree(hostDir);  // a link leads elsewhere: so may the paths below it
            it = cache.end();
        } else if (errno != 0) {
            return nullptr;
        }
    }
    if (it != cache.end()) RememberGiven(it->first, *it->second);  // the new read keeps them
    timespec readStart{};
    clock_gettime(CLOCK_REALTIME, &readStart);
    struct stat st;
    const std::uint64_t departuresAtOpen = departures;
    OpenDir dir(d, hostDir);  // ENOTDIR for anything but a directory
    if (dir.fd < 0 || fstat(dir.fd, &st) != 0) return nullptr;
    auto l = ReadListing(hostDir, dir, st, readStart, d, bySearch, watchedAbove && bySearch);
    if (!l) return nullptr;
    if (it != cache.end()) CarryAttributes(*l, *it->second);
    if (cache.size() >= MaxCached) DropLeastUsed();
    l->lastUse = ++uses;
    cache[hostDir] = l;
    if (dir.fd >= 0 && l->watch < 0 && l->local) {
        kept.Close();
        kept.path = hostDir;
        kept.fd = std::exchange(dir.fd, -1);
        kept.departuresAtOpen = departuresAtOpen;
        kept.callsSince = 0;
    }
    return l;
}

void Invalidate(const std::string& hostDir) {
    auto it = cache.find(hostDir);
    if (it != cache.end()) Drop(it);
}
void InvalidateTree(const std::string& hostDir) { DropTree(hostDir); }
void TakeNoticesNow() { TakeNotices(); }
std::uint64_t RootsEpoch() { return rootsEpoch; }
bool WatchAboveRoot(const std::string& root) {
    if (notifyFd < 0 || watchLimit == 0) return false;  // opened by a listing's first watch
    // Told of their own moves and removals alone, added to what a listing's watch of the same
    // directory asks for.
    constexpr std::uint32_t Self = IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR | IN_MASK_ADD;
    for (std::string dir = root;;) {
        int wd = inotify_add_watch(notifyFd, dir.c_str(), Self);
        if (wd < 0) return false;
        aboveRoots.insert(wd);
        if (dir == "/") return true;
        const std::size_t slash = dir.rfind('/');
        dir.resize(slash == 0 ? 1 : slash);
    }
}
std::uint64_t LayerCalls() { return callsTaken; }
void RememberAllGiven() {
    for (auto& [dir, l] : cache) RememberGiven(dir, *l);
}
std::uint64_t DirectoryReads() { return directoryReads; }
std::uint64_t ListingDepartures() { return departures; }
const Listing* CachedListing(const std::string& hostDir) {
    auto it = cache.find(hostDir);
    return it == cache.end() ? nullptr : it->second.get();
}
void InvalidateAll() {
    kept.Close();
    DropAll();
    StopWatching();
    OthersMayHaveNamed();
    MountsChanged();  // the table opened at the start, not when descriptors may be scarce
}

namespace {

void Reindex(Listing& l) {
    l.byDos.Clear();
    for (std::size_t i = 0; i < l.entries.size(); ++i)
        if (!l.entries[i].dos.empty()) l.byDos.Insert(static_cast<std::uint32_t>(i), l.DosOf());
}

// Drops the removed entries once they are the most of a listing (the others move: the names
// programs saw are remembered first, the others are found again).
void Compact(const std::string& hostDir, Listing& l) {
    if (l.gone < 64 || l.gone * 2 < l.entries.size()) return;
    RememberGiven(hostDir, l);
    std::vector<std::string> unseen;  // their names, to find them again
    for (std::uint32_t i : l.unremembered) unseen.push_back(l.entries[i].host);
    l.entries.Compact([](const Entry& e) { return e.kind != Kind::Gone; });
    l.unremembered.clear();
    for (const std::string& host : unseen) l.unremembered.push_back(l.entries.Position(*l.entries.Host(host)));
    l.gone = 0;
    Reindex(l);
}

// One entry made or removed by the layer.
struct OwnChange {
    const std::string& hostDir;
    const Listing* seen;
    bool added;
    std::string_view host, dos;
    Kind kind;
};

// The listing after the layer's own change (nullptr: dropped). Only a watched one keeps it:
// time stamps cannot tell the layer's change from another program's in the same moment (the
// new stamps would cover both), so a listing without a watch is read again at its next use.
const Listing* KeptAfterOwnChange(const std::string& hostDir, Listing& l) {
    if (l.watch >= 0) return &l;  // the host tells of others' changes
    Invalidate(hostDir);
    return nullptr;
}

// An entry the layer made or removes, whether or not its directory's listing is cached: a
// real name that looks like an alias is never given to another entry, as on a read; one that
// a read would name otherwise (an alias, or the host name of the file it was copied or moved
// from) keeps the DOS name it was made under for the run.
// Recorded without asking the memory first (that would take the run's records of the
// directory: one write and two reads of the memory per file a copy makes): a record of what
// the memory holds changes nothing, and a name the run gave another entry before becomes
// this entry's from now on.
void RememberMade(const std::string& hostDir, std::string_view host, std::string_view dos) {
    if (dos.find('~') != std::string_view::npos || names::ValidDosName(host) != dos) RememberNames(hostDir, {{host, dos}});
}

bool Apply(Listing& l, const OwnChange& c) {
    Entry* at = l.entries.Host(c.host);
    bool present = at != nullptr;
    if (!c.added) {
        if (!present || at->kind == Kind::Gone) return false;
        // A name once given stays the run's, also when its entry goes (a program named it to
        // remove it); the listing's other names go when it is dropped or read again.
        RememberMade(c.hostDir, at->host, at->dos);
        // Left in place as gone: the indices of the others stay, and removing costs no move.
        if (!at->dos.empty()) l.byDos.Erase(at->dos, l.DosOf());
        at->dos.clear();
        at->kind = Kind::Gone;
        ++l.gone;
        Compact(c.hostDir, l);
        return true;
    }
    if ((present && at->kind != Kind::Gone) || l.byDos.Find(c.dos, l.DosOf()) != NameIndex::None) return false;  // not what a new entry finds
    Entry e;
    e.host = c.host;
    e.dos = c.dos;
    e.kind = c.kind;
    e.dirType = c.kind == Kind::Dir ? DT_DIR : DT_REG;
    // The name goes to the run's memory with the listing's others (the program named it): a
    // host name that the memory knows by an older alias has the name given now at a read again.
    e.shown = true;
    std::uint32_t pos;
    if (present) {
        *at = std::move(e);  // a gone entry made again
        --l.gone;
        pos = l.entries.Position(*at);
    } else {
        pos = l.entries.Add(std::move(e));
    }
    l.byDos.Insert(pos, l.DosOf());
    l.unremembered.push_back(pos);
    return true;
}

// The changes of one layer call, in order: the host's notices of them are the layer's own
// (taken by the next call); any other notice, a listing that is not the one looked up, or a
// change that does not fit the listing drops it, to be read again.
void ApplyOwn(std::initializer_list<OwnChange> changes) {
    for (const OwnChange& c : changes)
        if (c.added) RememberMade(c.hostDir, c.host, c.dos);
    for (const OwnChange& c : changes) {
        auto it = cache.find(c.hostDir);
        if (it != cache.end() && it->second.get() == c.seen && c.seen->watch >= 0) {
            ownEvents.push_back(OwnEvent{c.seen->watch,
                                         c.added ? std::uint32_t{IN_CREATE | IN_MOVED_TO} : std::uint32_t{IN_DELETE | IN_MOVED_FROM},
                                         std::string(c.host)});
            DropOtherPaths(c.seen->watch, c.hostDir);
        }
    }
    std::unordered_map<std::string_view, const Listing*> now;  // a directory's listing after its first change
    for (const OwnChange& c : changes) {
        auto seenNow = now.find(c.hostDir);
        const Listing* seen = seenNow == now.end() ? c.seen : seenNow->second;
        auto it = cache.find(c.hostDir);
        if (it == cache.end()) continue;
        if (it->second.get() != seen) {
            Erase(it);
            continue;
        }
        if (it->second.use_count() > 1) it->second = std::make_shared<Listing>(*it->second);  // a search reads it
        Listing& l = *it->second;
        if (!Apply(l, c)) {
            Erase(it);
            continue;
        }
        now[c.hostDir] = KeptAfterOwnChange(c.hostDir, l);
    }
}

}  // namespace

void ListingAdded(const std::string& hostDir, const Listing* seen, std::string_view host, std::string_view dos,
                  Kind kind) {
    ApplyOwn({{hostDir, seen, true, host, dos, kind}});
}

void ListingKept(const std::string& hostDir, HiddenChange change, std::string_view hiddenName,
                 std::string_view entryName, std::string_view entryDos) {
    const bool named = change == HiddenChange::Named || change == HiddenChange::Linked;
    const std::string_view dos = entryDos.empty() ? entryName : entryDos;
    if (named) RememberMade(hostDir, entryName, dos);
    auto it = cache.find(hostDir);
    if (it == cache.end()) return;
    // A file moved over an entry that is gone (another program removed it, or the layer renamed
    // it away) is new to the listing, and its DOS name the run's memory knows: read again.
    if (change == HiddenChange::MovedOver && !it->second->FindHost(entryName)) {
        Drop(it);
        return;
    }
    if (int wd = it->second->watch; wd >= 0) {
        switch (change) {
        case HiddenChange::Made: ownEvents.push_back(OwnEvent{wd, IN_CREATE, std::string(hiddenName)}); break;
        case HiddenChange::Removed: ownEvents.push_back(OwnEvent{wd, IN_DELETE, std::string(hiddenName)}); break;
        case HiddenChange::MovedOver:
        case HiddenChange::Named:
            ownEvents.push_back(OwnEvent{wd, IN_MOVED_FROM, std::string(hiddenName)});
            ownEvents.push_back(OwnEvent{wd, IN_MOVED_TO, std::string(entryName)});
            break;
        case HiddenChange::Linked: ownEvents.push_back(OwnEvent{wd, IN_CREATE, std::string(entryName)}); break;
        }
        DropOtherPaths(wd, hostDir);
        it = cache.find(hostDir);  // gone with a path above it that leads here too
        if (it == cache.end()) return;
    }
    if (named) {
        if (it->second.use_count() > 1) it->second = std::make_shared<Listing>(*it->second);  // a search reads it
        if (!Apply(*it->second, OwnChange{hostDir, it->second.get(), true, entryName, dos, Kind::File})) {
            Erase(it);
            return;
        }
    }
    KeptAfterOwnChange(hostDir, *it->second);
}

void ListingRestamped(const std::string& hostDir, const Listing* seen) {
    auto it = cache.find(hostDir);
    if (it == cache.end() || it->second.get() != seen || seen->watch >= 0) return;
    // Storing an attribute changes the directory's change time alone: with its modification
    // time still the one read, no entry was made, removed or renamed meanwhile.
    Listing& l = *it->second;
    struct stat st;
    if (stat(hostDir.c_str(), &st) != 0 || st.st_dev != l.dev || st.st_ino != l.ino || !Same(st.st_mtim, l.mtime)) {
        Invalidate(hostDir);
        return;
    }
    l.ctime = st.st_ctim;
}

void ListingRemoved(const std::string& hostDir, const Listing* seen, std::string_view host) {
    ApplyOwn({{hostDir, seen, false, host, {}, Kind::File}});
}

void ListingMoved(const std::string& fromDir, const Listing* seenFrom, std::string_view fromHost,
                  const std::string& toDir, const Listing* seenTo, std::string_view toHost, std::string_view toDos,
                  Kind kind) {
    ApplyOwn({{fromDir, seenFrom, false, fromHost, {}, kind}, {toDir, seenTo, true, toHost, toDos, kind}});
}

}  // namespace pc::dosl

namespace pc::detail {
void LimitWatchesForTests(int watches) { dosl::watchLimit = watches; }
}  // namespace pc::detail
