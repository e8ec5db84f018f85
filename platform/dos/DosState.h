// Inside the DOS layer: drives, the listing cache, resolving DOS paths to host paths, and
// host failures as DOS codes. Not for the programs.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dos/DosNames.h"
#include "dos/EntryStore.h"

namespace pc::dosl {

// --- drives -------------------------------------------------------------------------------
struct Drive {
    bool mapped = false;
    std::string configured;     // the host directory as the setting names it
    std::string root;           // its canonical host path ("" until it exists)
    bool readOnly = false;      // write-protected disk (150)
    bool notReady = false;      // no disk in the drive (152)
    std::int64_t readFailAfter = -1;  // reads of file data fail (161) once this many bytes were read
    std::int64_t read = 0;            // bytes of file data read in this program
    std::int64_t fullAfter = -1;  // the disk is full once this many bytes were written
    std::int64_t written = 0;
    std::string curDir = "\\";  // DOS path below the drive, "\" or "\ACAD\SUB"
    dev_t rootDev = 0;          // the directory `root` named when it was resolved
    ino_t rootIno = 0;
    std::uint64_t rootFollowedAt = 0;  // the layer call that last found it there (FollowRoot)
    std::uint64_t rootWatchedAt = 0;   // RootsEpoch when it and the folders above were watched
};

extern Drive drives[26];
extern int currentDrive;  // 0 = A
// Whether this program took its DOS state from a parent (CALVO_DOSSTATE); false for the
// outermost program of a run.
extern bool inheritedState;

// The drive table from the user's settings (CALVO_DRIVES, else the settings file named in
// CALVO_SETTINGS, else C: on the host's root), with the drives that programs of the run
// added for their own directories (CALVO_PROGRAMDRIVES). A malformed setting stops the
// program with exit status 88 and a message naming the entry (DriveTable.cpp).
void SetUpDrives();
// The host drawing editor that runs in place of ACAD.EXE (HostEditor.cpp): its program and
// arguments, from CALVO_EDITOR or the settings file's editor line; empty: none.
extern std::vector<std::string> hostEditor;
// Whether the programs show the host names of entries (CALVO_LONGNAMES, else "longnames" of
// the settings file that the drives were read from; off by default).
extern bool longNamesShown;
// Maps the program's own host directory as a write-protected drive of its own when it lies on
// no drive, so that its own path and its support files have DOS names; children inherit it.
void MapProgramDirectory();
// The warnings of the drive settings, one line each: a mapped directory that does not exist
// or is not a directory (the drive is not ready), settings overridden by CALVO_DRIVES.
std::vector<std::string> SettingsWarnings();
// The rest of a program's start: its command line and own path (Programs.cpp), the memory
// figures (Memory.cpp).
void InitPrograms(int argc, char** argv);
void ResetMemory();
// The canonical form of a host path ("" when it does not exist).
std::string CanonicalHostPath(const std::string& path);

// 0 when the drive can be used, else 15 (not mapped) or 152 (not ready; also a mapped
// directory that does not exist). Brings `root` up to date.
int CheckDrive(int d);
// Whether the configured directory of a ready drive is still the one its root was resolved
// to; else (a link retargeted, a folder above renamed and made again) the root is resolved
// again and the listings below the old one are dropped. While the root and every folder
// above it are watched (and the configured path holds no link) nothing is looked at; else
// the configured path is made canonical again once per layer call. True when the root
// (rootDev, rootIno) is there.
bool FollowRoot(int d);
// Counts the moves and removals of watched roots and the folders above them (and anything
// that may have hidden one: a mount, a lost notice, the watches ended).
std::uint64_t RootsEpoch();
// Watches a root and every directory above it for their own moves and removals; false when
// the host tells of nothing or refuses a watch.
bool WatchAboveRoot(const std::string& root);

// Bytes that may still be written to the drive before it is full (INT64_MAX without limit).
std::int64_t WriteRoom(int d);
void CountWritten(int d, std::int64_t n);

// --- listings -----------------------------------------------------------------------------
// Blocked: no DOS entry (a link out of the drive, a device); Gone: removed by the layer's own
// change since the read, kept in place so that the indices of the others stay.
enum class Kind : std::uint8_t { File, Dir, Blocked, Gone };

struct Entry {
    std::string host;  // host name
    std::string dos;   // its DOS name
    Kind kind = Kind::File;
    unsigned char dirType = 0;  // the type the directory read reported (DT_*; looked up where it reported none)
    // The stored DOS attributes as last read, valid while the entry's change time is the same
    // (setting an extended attribute or the permissions changes it).
    mutable timespec attrCtime{-1, 0};
    mutable int storedAttr = -1;  // -1: none stored
    mutable ino_t attrIno = 0;    // the inode it was read of
    // A subdirectory's look (its attributes, time) kept for searches of subdirectories only,
    // while its parent's listing is watched: the watch tells of any change of its attributes
    // (IN_ATTRIB), which drops the kept look. Its time may be older than the directory's
    // (an entry made inside it changes that without a word to the parent's watch).
    mutable bool lookKept = false;
    mutable std::uint8_t keptAttr = 0;
    mutable std::int32_t keptTime = 0;
    // Whether a program was given its DOS name (a search reported it, a path named it): only
    // such names go to the run's memory, which keeps them for the other programs and the
    // next read; a name that no program saw holds nothing to.
    mutable bool shown = false;
    const std::string& Shown() const {
        shown = true;
        return dos;
    }
};

// A time stamp within this distance of a moment may hide a change in the same clock tick.
constexpr long long TimeStampSlack = 30'000'000;  // 30 ms: coarser than any kernel's tick
inline long long Nanoseconds(const timespec& t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; }
// Whether a time stamp lies so near a later moment that a change in the same tick may hide.
inline bool WithinSlack(const timespec& stamp, const timespec& moment) {
    return Nanoseconds(stamp) + TimeStampSlack >= Nanoseconds(moment);
}

// What a full search of a large directory found of its files' stored attributes, as the
// directory itself keeps it (AttributeRecord.cpp).
struct AttributeRecord {
    bool present = false;
    timespec made{};                                  // the start of the search that made it
    std::unordered_map<ino_t, std::uint8_t> notable;  // inode -> stored attribute, where notable
    // The stored attribute (-1 none) of a file the record covers, by its change time and
    // inode; false when the file changed since the record was made, so that it must be read
    // on its own.
    bool Answers(const timespec& ctime, ino_t ino, int& stored) const;
};
// Directories of fewer entries are read file by file: one more read would not pay.
constexpr std::size_t RecordFrom = 256;

struct Listing {
    EntryStore<Entry> entries;  // at positions that stay (EntryStore.h)
    NameIndex byDos;  // the entries by DOS name
    // The DOS name of the entry at position i, for byDos.
    auto DosOf() const {
        return [this](std::uint32_t i) { return std::string_view(entries[i].dos); };
    }
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{}, ctime{};
    bool racy = false;  // changed within the clock's granularity of the read: read again
    int watch = -1;     // the host's change notification for the directory, -1: none
    std::uint64_t watchedFrom = 0;  // when the watch began (the order of WatchOrder)
    // Entries that are symbolic links (dirType DT_LNK): their kind depends on what lies
    // outside the directory, which no notice of it covers, and on the root of the drive
    // asking; they are decided again at each layer call that uses the listing.
    std::uint32_t links = 0;
    mutable std::uint64_t linksCheckedAt = 0;  // the layer call that last found them the same
    mutable int linksCheckedFor = -1;          // for this drive
    bool local = false;  // on a local file system: may be watched
    // Its time stamps may be older than its entries (FUSE): used only within the layer call
    // that read it.
    bool freshEachCall = false;
    std::uint64_t readAtCall = 0;
    std::uint32_t gone = 0;  // entries of Kind::Gone
    mutable std::uint64_t lastUse = 0;  // when the cache last gave it out
    std::vector<std::uint32_t> unremembered;  // entries named by this read, not yet in the run's memory
    bool recordable = false;  // large, on a local file system: may keep an attribute record
    mutable AttributeRecord record;  // as the directory keeps it (also when this program wrote it)
    const Entry* Find(std::string_view dosName) const;
    const Entry* FindHost(std::string_view hostName) const;
    // Whether an entry holds the host name, also one without a DOS name (not a gone one).
    bool HoldsHost(std::string_view hostName) const;
};

// The listing of a host directory of drive d: from the cache while the directory is
// unchanged, else read afresh. nullptr when it cannot be read (errno set). A walk down a path
// takes the host's notices of changes once, at its first directory (takeNotices false after).
// The listing of a directory searched (bySearch) is watched only when it changed near its
// read; until another use needs it watched, each search checks it by its time stamps, so
// that a directory a walk through a tree searches once or twice costs no watch.
// `watchedAbove`: every directory above it on the way from the drive's root is watched (a
// directory read then may be checked through its descriptor at the next call).
// `vouchedBefore`: the listing of the directory above on the path is watched since this
// moment (its watchedFrom; 0 when it is not, or the entry is a link): a watched listing whose
// watch began later is used without a look, since a rename of its directory in that parent
// would have been told of; any other is used only while its path still leads to the
// directory it was read from (one stat).
std::shared_ptr<const Listing> GetListing(const std::string& hostDir, int d, bool takeNotices = true,
                                          bool bySearch = false, bool watchedAbove = false,
                                          std::uint64_t vouchedBefore = 0);
// The moment the listing's watch vouches for the entries' paths since (0: no watch).
inline std::uint64_t VouchesSince(const Listing& l) { return l.watch >= 0 ? l.watchedFrom : 0; }
// As vouchedBefore of a drive's root: FollowRoot found the root's directory at its path.
constexpr std::uint64_t RootFollowed = UINT64_MAX;
// The layer calls that took the host's notices so far (each call that resolves a path).
std::uint64_t LayerCalls();
void Invalidate(const std::string& hostDir);
// Drops the listings of a host directory and of every directory below it.
void InvalidateTree(const std::string& hostDir);
// Takes the host's notices of changes (the first thing a layer call does that looks at a path).
void TakeNoticesNow();
void InvalidateAll();
// File systems whose changes all pass through this host's kernel (known per device).
bool LocalFileSystem(int dirFd, dev_t dev);
// Gives a listing that searches check by its time stamps its watch before the layer changes
// the directory; false when `seen` is no longer the cached listing or the directory changed
// since it was read.
bool KeepWatched(const std::string& hostDir, const Listing* seen);
// The layer stored an attribute of the directory itself: a listing `seen` kept by its time
// stamps takes the new ones instead of being read again.
void ListingRestamped(const std::string& hostDir, const Listing* seen);
// How many times this program has read a host directory (for tests and benchmarks).
std::uint64_t DirectoryReads();
// How many times a listing left the cache (or every listing lost its watch): while it stays
// the same, every listing watched at some moment is still cached and watched.
std::uint64_t ListingDepartures();
// The cached listing of a host directory, as it stands (nullptr: none), without looking at it.
const Listing* CachedListing(const std::string& hostDir);

// The layer's own change to a host directory whose listing `seen` it was looked up in: the
// cached listing takes the change instead of being read again, while a change by anyone else
// still makes its next use read it. A listing that is not the cached one is dropped.
void ListingAdded(const std::string& hostDir, const Listing* seen, std::string_view host, std::string_view dos,
                  Kind kind);
void ListingRemoved(const std::string& hostDir, const Listing* seen, std::string_view host);
// The layer's own change to a directory that its listing does not show: a file written under
// a hidden name beside an entry is made, removed, or moved over that entry. The listing stays;
// the host's notices of the change are the layer's own. A new file written under a hidden
// name or none at all gets its name (Named, Linked): the listing gains the entry under the
// DOS name `entryDos` (its host name when empty).
enum class HiddenChange { Made, Removed, MovedOver, Named, Linked };
void ListingKept(const std::string& hostDir, HiddenChange change, std::string_view hiddenName,
                 std::string_view entryName = {}, std::string_view entryDos = {});
// An entry renamed (also into another directory; the two may be the same).
void ListingMoved(const std::string& fromDir, const Listing* seenFrom, std::string_view fromHost,
                  const std::string& toDir, const Listing* seenTo, std::string_view toHost, std::string_view toDos,
                  Kind kind);

// The names the run gave in a host directory, brought up to date with what the other programs
// of the run gave; and the names this program gives, for the whole run.
const names::DirNames& RememberedNames(const std::string& hostDir);
void RememberNames(const std::string& hostDir, const std::vector<std::pair<std::string_view, std::string_view>>& given);
// A new run (inherited: false) starts remembering afresh; a child takes its parent's memory.
void StartNames(bool inherited);
// After a child program: the names it gave are taken at the next directory read.
void OthersMayHaveNamed();
// Appends the names this program gave to the run's memory, where the other programs of the
// run read them (before a child starts; at the program's end by itself).
void WriteNames();
// Gives the run's memory the names that the cached listings gave and it does not have yet.
void RememberAllGiven();

// --- paths --------------------------------------------------------------------------------
// A DOS path after parsing: drive and the components from the root, "." and ".." applied.
struct DosPath {
    int drive = 0;
    std::vector<std::string> parts;
    bool trailingSlash = false;
    std::string DirString(std::size_t count) const;  // "\" or "\A\B" of the first count parts
    std::size_t DirLength(std::size_t count) const;   // the length of DirString(count)
    std::string Full() const;                         // "C:\A\B"
};

// Parses a DOS path against the current drive and directories. The last component may hold
// wildcards when `wildcardsLast` is set. Returns 0, 15 or 3 (a malformed component).
int ParsePath(std::string_view path, bool wildcardsLast, DosPath& out);

// The host directory of the first `count` components of p (all of them must be directories
// on the host), and its listing when asked for. Returns 0, 3 (missing, not a directory, too
// long for DOS) or the drive's code. The host's notices of changes are taken first; a call
// that resolves a second path has them already (takeNotices false).
// `watched`: every directory from the drive's root down to it is watched.
int ResolveDir(const DosPath& p, std::size_t count, std::string& hostDir,
               std::shared_ptr<const Listing>* listing = nullptr, bool takeNotices = true, bool bySearch = false,
               bool* watched = nullptr);

// A DOS directory path below the drive longer than DOS allows cannot be made or entered.
constexpr std::size_t MaxDirPath = 63;

// A host descriptor, closed with its last holder.
struct HostFd {
    int fd = -1;
    explicit HostFd(int f) : fd(f) {}
    ~HostFd();
    HostFd(const HostFd&) = delete;
    HostFd& operator=(const HostFd&) = delete;
};
// A directory's descriptor shared by the calls that use it and the layer's kept directories,
// closed with its last holder. Counted here rather than by a shared_ptr, whose control block
// is an object with a vtable: the sanitizer build cannot check one made while the process has
// no descriptor left (it tests memory through a pipe), and that is just when this matters.
class DirHandle {
public:
    DirHandle() = default;
    static DirHandle Own(int fd);  // empty for -1
    DirHandle(const DirHandle& o) : shared_(o.shared_) {
        if (shared_) ++shared_->holders;
    }
    DirHandle(DirHandle&& o) noexcept : shared_(std::exchange(o.shared_, nullptr)) {}
    DirHandle& operator=(DirHandle o) noexcept {
        std::swap(shared_, o.shared_);
        return *this;
    }
    ~DirHandle();
    explicit operator bool() const { return shared_ != nullptr; }
    int fd() const { return shared_ ? shared_->fd : -1; }

private:
    struct Shared {
        int fd;
        int holders;
    };
    Shared* shared_ = nullptr;
};

// What the last component of a path names on the host.
struct Target {
    int drive = -1;
    std::string hostDir;   // host directory that holds it
    std::string hostPath;  // host path of the entry (or of the name to create)
    std::string hostName;  // the last component of hostPath
    std::string dosName;   // the DOS name (the entry's, or the one to create)
    const Entry* entry = nullptr;  // nullptr when it does not exist
    std::shared_ptr<const Listing> listing;
    bool isRoot = false;
    bool watched = false;  // every directory from the root to hostDir is watched
    std::uint64_t resolvedAt = 0;  // ListingDepartures() when it was resolved
    DirHandle dir;         // hostDir opened beneath the root, at its first use (DirFd)
};
// Resolves all but the last component as directories and looks up the last one. Returns 0 or
// a DOS code (15, 152, 3, 2 for a malformed last name).
int ResolveTarget(std::string_view path, Target& t, DosPath* parsed = nullptr, bool takeNotices = true);

// A target made by copying or moving the entry `sourceHost` listed as `sourceDos` (a file a
// program has open, a rename's old name) under that DOS name takes the source's host name, so
// that a user's long names survive the programs' copies and moves. Where no entry of the
// directory is listed under it, it is made under the source's host name, unless another entry
// holds that. Where one is listed under it that holds the source's host name (in any case),
// it is that entry. Where a different host file is listed under it (the same alias in that
// directory), that file stays: the target is the destination's entry of the source's host
// name, or else a new entry of that name beside it, which the next read of the directory
// names as new (returns true then).
bool TakeSourceName(Target& t, std::string_view sourceHost, std::string_view sourceDos);

// The DOS path of a host path ("" when it lies on no drive or cannot be named).
std::string HostToDos(const std::string& hostPath);
// The ready drive whose directory holds a canonical host path (the deepest one), or -1.
int DriveHolding(const std::string& canonicalHostPath);
// The host directory of the current directory of drive d ("" when it cannot be resolved).
std::string CurrentHostDir(int d);
// CALVO_DOSSTATE for a child started in host directory childCwd.
std::string StateForChild(const std::string& childCwd);
std::string JoinHost(const std::string& dir, std::string_view name);
void AppendHost(std::string& dir, std::string_view name);  // JoinHost in place
// Calls each(part) for every part of a list such as PATH, separated by `sep` (empty parts too).
template <class Each>
void ForEachListPart(std::string_view list, char sep, Each each) {
    for (std::size_t p = 0; p <= list.size();) {
        std::size_t e = list.find(sep, p);
        if (e == std::string_view::npos) e = list.size();
        each(list.substr(p, e - p));
        p = e + 1;
    }
}

// --- host calls beneath a drive's root (Beneath.cpp) ------------------------------------
// Every host call on a path of a drive acts on what the layer resolved: the path is opened
// beneath the drive's root, no link or ".." leads out of it (ENOENT for one that would), and
// the calls on an entry are made on its directory's descriptor without following the entry.
// Opens hostPath (the root of drive d or a path below it) with `flags` (O_CLOEXEC added); a
// last component that is a link is followed within the drive unless flags hold O_NOFOLLOW.
// -1 with errno.
int OpenBeneath(int d, const std::string& hostPath, int flags, mode_t mode = 0);
// The directory hostDir of drive d opened (O_PATH) beneath the root; kept for later calls
// while its path surely still leads to it, when every directory down to it was `watched` at
// the resolve of the path, `resolvedAt` (ListingDepartures() then). Empty, errno set, when it
// cannot be opened.
DirHandle OpenDirBeneath(int d, const std::string& hostDir, bool watched, std::uint64_t resolvedAt);
// The descriptor of a target's directory (opened at the first use), -1 with errno.
int DirFd(Target& t);
// Opens a target's entry: a link the listing showed is followed within the drive, anything
// else is opened in the directory without following it (a name to create is created there,
// never through a link). -1 with errno.
int OpenEntry(Target& t, int flags, mode_t mode = 0);
// stat of a target's entry (a link followed within the drive); 0 or -1 with errno.
int StatEntry(Target& t, struct stat& st);
// The path by which the host reaches an open descriptor, for the calls that take only a
// path (extended attributes, permissions): "/proc/self/fd/N".
std::string FdPath(int fd);
// CALVO_RESOLVE=walk: every path walked by hand, as where the kernel has no openat2.
void ResolveByWalkOnly(bool on);
// Closes the directories kept between calls (before a program waits, before a child runs).
void ReleaseKeptDirectories();

// --- files ------------------------------------------------------------------------------
// Hands the bytes that open files hold back to the host (before a child runs, before a file
// is opened, at the program's end). A failure is reported by that file's next operation.
void FlushHeldWrites();
// Gives the new files this program is writing (unnamed or under hidden names until they are
// closed) their names now, all of them or the one of a DOS name: before a child program
// runs, and when the program opens that name again. From then on they are written in place.
// True when a file got its name.
// `hostDir`, `dosName`: only the file that is to get that DOS name there.
bool NameNewFiles(const std::string* hostDir = nullptr, std::string_view dosName = {});

// --- programs -----------------------------------------------------------------------------
// What Exec runs: a DOS program's host file, or the host editor in ACAD.EXE's place.
struct ChildLaunch {
    std::string file;               // the host file executed
    std::vector<std::string> argv;  // its arguments, argv[0] first, each passed as it is
    std::string cwd;                // the host directory it starts in
    bool hostEditor = false;        // a directory it cannot enter is a failure to start it
    bool ownWindow = false;         // graphical: the PC keeps the terminal and shows that it waits
    std::string drawing;            // the host editor's drawing as a DOS path, for the messages
};
// The host editor (HostEditor.cpp). RunsHostEditor: whether Exec of this program file starts
// it. PrepareHostEditor: its launch for a DOS command tail, 0 or the DOS code of why it
// cannot start (the reason is shown). The others show on the PC's screen that it waits for a
// graphical one, why one did not start (errno), and how it ended (wait status) with the last
// line it wrote on `outFd` (-1: none).
bool RunsHostEditor(const Target& program);
int PrepareHostEditor(std::string_view tail, ChildLaunch& run);
int HostEditorOutput();  // an unnamed host file for a graphical editor's output, -1 when none
void ShowEditorWaiting(const ChildLaunch& run);
void ShowEditorNotStarted(int err);
void ShowEditorEnded(int status, int outFd);

// --- host failures ------------------------------------------------------------------------
// errno as the DOS code for the same situation; `notFound` is the code for ENOENT (2 or 3).
int DosCode(int err, int notFound = 2);
bool ReadOnlyMode(const struct stat& st);  // a file without the owner's write permission

// --- attributes ---------------------------------------------------------------------------
// The DOS attribute byte of a host entry (stat'ed with st).
std::uint8_t AttrOf(const std::string& hostPath, std::string_view hostName, const struct stat& st);
// The same for an entry of listing l, reading the extended attribute only when the entry
// changed since it was last read and the directory's attribute record cannot answer: of the
// entry in dirfd (the directory, opened beneath the drive's root), never following it, or of
// entryFd (a link's target, opened beneath the root) when it is not -1.
std::uint8_t AttrOf(const Listing& l, const Entry& e, int dirfd, int entryFd, const struct stat& st);
// The entries an attribute record speaks of: regular files without a leading dot.
bool RecordCovers(const Entry& e);
AttributeRecord ReadAttributeRecord(int dirfd);
// Stores what a search that began at searchStart and looked at every covered entry of l
// found, and gives it as `written`; false when the record would be too large or the
// directory cannot keep it.
bool WriteAttributeRecord(int dirfd, const timespec& searchStart, const Listing& l, AttributeRecord& written);
// Stores hidden, system and archive (silently nothing where the file system cannot).
void StoreXattr(const std::string& hostPath, std::uint8_t attr);
void StoreXattr(int fd, std::uint8_t attr);  // on an open file (not O_PATH)
std::int32_t PackHostTime(const timespec& t);
time_t HostTimeOf(std::int32_t packed);  // local time of a packed DOS date and time
bool IsProgramName(std::string_view dosName);  // .EXE, .COM, .BAT

}  // namespace pc::dosl
