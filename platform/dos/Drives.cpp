// Drives, the current drive and directories, DOS paths and their host paths.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Internal.h"
#include "dos/Dos.h"
#include "dos/DosNames.h"
#include "dos/DosState.h"

namespace pc::dosl {

Drive drives[26];
int currentDrive = 2;
bool inheritedState = false;

void InitPrograms(int argc, char** argv);  // Programs.cpp
void ResetMemory();                        // Memory.cpp

namespace {

std::string Join(const std::string& dir, std::string_view name) {
    std::string r = dir;
    if (r.empty() || r.back() != '/') r += '/';
    r.append(name);
    return r;
}

bool IsDir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Canonical(const std::string& p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

// CALVO_DOSSTATE: "C|A:\|C:\ACAD|w:D=123|cwd=/host/dir", the DOS state a parent hands on.
std::string hostCwdAtExec;

bool ParseState(const char* st) {
    if (!st || !*st) return false;
    std::string s = st;
    std::string cwd;
    std::size_t c = s.find("|cwd=");
    if (c != std::string::npos) {
        cwd = s.substr(c + 5);
        s.erase(c);
    }
    std::size_t pos = 0;
    bool first = true;
    int cur = -1;
    while (pos <= s.size()) {
        std::size_t end = s.find('|', pos);
        if (end == std::string::npos) end = s.size();
        std::string f = s.substr(pos, end - pos);
        pos = end + 1;
        if (first) {
            first = false;
            if (f.size() == 1 && f[0] >= 'A' && f[0] <= 'Z') cur = f[0] - 'A';
            continue;
        }
        if (f.size() >= 3 && f[0] >= 'A' && f[0] <= 'Z' && f[1] == ':' && f[2] == '\\') {
            drives[f[0] - 'A'].curDir = f.substr(2);
        } else if (f.size() >= 5 && f.compare(0, 2, "w:") == 0 && f[2] >= 'A' && f[2] <= 'Z' && f[3] == '=') {
            drives[f[2] - 'A'].written = std::strtoll(f.c_str() + 4, nullptr, 10);
        }
    }
    if (cur < 0 || !drives[cur].mapped) return false;
    currentDrive = cur;
    hostCwdAtExec = cwd;
    return true;
}

// Makes the drive whose directory holds the host directory `dir` current, with the matching
// DOS directory. False when no drive holds it.
bool TakeHostDir(const std::string& dir) {
    std::string canon = Canonical(dir);
    if (canon.empty()) return false;
    int d = DriveHolding(canon);
    if (d < 0) return false;
    // A directory that DOS cannot name (too deep) leaves the drive at its root.
    std::string dos = HostToDos(canon);
    currentDrive = d;
    drives[d].curDir = dos.size() >= 3 ? dos.substr(2) : "\\";
    return true;
}

}  // namespace

std::string JoinHost(const std::string& dir, std::string_view name) { return Join(dir, name); }

int CheckDrive(int d) {
    if (d < 0 || d >= 26 || !drives[d].mapped) return 15;
    Drive& dr = drives[d];
    if (dr.notReady) return 152;
    if (!dr.root.empty() && IsDir(dr.root)) return 0;
    dr.root = Canonical(dr.configured);
    if (dr.root.empty() || !IsDir(dr.root)) {
        dr.root.clear();
        return 152;
    }
    return 0;
}

std::int64_t WriteRoom(int d) {
    const Drive& dr = drives[d];
    if (dr.fullAfter < 0) return INT64_MAX;
    return std::max<std::int64_t>(0, dr.fullAfter - dr.written);
}

void CountWritten(int d, std::int64_t n) { drives[d].written += n; }

std::string DosPath::DirString(std::size_t count) const {
    std::string s;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) s += "\\" + parts[i];
    return s.empty() ? "\\" : s;
}

std::string DosPath::Full() const {
    return std::string(1, static_cast<char>('A' + drive)) + ":" + DirString(parts.size());
}

int ParsePath(std::string_view path, bool wildcardsLast, DosPath& out) {
    out = DosPath();
    out.drive = currentDrive;
    if (path.size() >= 2 && path[1] == ':') {
        char l = UpCase(path[0]);
        if (l < 'A' || l > 'Z') return 15;
        out.drive = l - 'A';
        path.remove_prefix(2);
    }
    if (out.drive < 0 || out.drive >= 26 || !drives[out.drive].mapped) return 15;
    bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
    if (!absolute) {
        std::string_view cd = drives[out.drive].curDir;
        std::size_t p = 0;
        while (p < cd.size()) {
            std::size_t e = cd.find('\\', p);
            if (e == std::string_view::npos) e = cd.size();
            if (e > p) out.parts.emplace_back(cd.substr(p, e - p));
            p = e + 1;
        }
    } else {
        path.remove_prefix(1);
    }
    std::size_t p = 0;
    while (p < path.size()) {
        std::size_t e = path.find_first_of("\\/", p);
        bool last = e == std::string_view::npos;
        if (last) e = path.size();
        std::string_view comp = path.substr(p, e - p);
        if (!last && e + 1 == path.size()) {
            out.trailingSlash = true;
            last = true;
        }
        std::string canon;
        if (!names::CanonicalComponent(comp, last && wildcardsLast, canon)) return last ? 2 : 3;
        if (canon == ".") {
        } else if (canon == "..") {
            if (!out.parts.empty()) out.parts.pop_back();
        } else {
            out.parts.push_back(std::move(canon));
        }
        p = e + 1;
    }
    return 0;
}

int ResolveDir(const DosPath& p, std::size_t count, std::string& hostDir, std::shared_ptr<const Listing>* listing) {
    const Drive& dr = drives[p.drive];
    // A drive that was ready is looked at through the listing of its root; only when that
    // fails is the drive's own state asked for its code.
    if (dr.root.empty() || dr.notReady || !dr.mapped)
        if (int c = CheckDrive(p.drive)) return c;
    std::string dir = dr.root;
    auto l = GetListing(dir, p.drive);
    if (!l) {
        int err = errno;
        if (int c = CheckDrive(p.drive)) return c;
        return DosCode(err, 3);
    }
    if (p.DirString(count).size() > MaxDirPath) return 3;
    for (std::size_t i = 0; i < count; ++i) {
        const Entry* e = l->Find(p.parts[i]);
        if (!e || e->kind != Kind::Dir) return 3;
        dir = Join(dir, e->host);
        l = GetListing(dir, p.drive, false);
        if (!l) return DosCode(errno, 3);
    }
    hostDir = std::move(dir);
    if (listing) *listing = std::move(l);
    return 0;
}

int ResolveTarget(std::string_view path, Target& t, DosPath* parsed) {
    t = Target();
    DosPath p;
    if (int c = ParsePath(path, false, p)) return c;
    if (parsed) *parsed = p;
    if (p.parts.empty()) {
        if (int c = CheckDrive(p.drive)) return c;
        t.isRoot = true;
        t.hostDir = t.hostPath = drives[p.drive].root;
        return 0;
    }
    if (int c = ResolveDir(p, p.parts.size() - 1, t.hostDir, &t.listing)) return c;
    t.entry = t.listing->Find(p.parts.back());
    t.dosName = t.entry ? t.entry->dos : p.parts.back();
    t.hostPath = Join(t.hostDir, t.entry ? t.entry->host : p.parts.back());
    return 0;
}

int DriveHolding(const std::string& canon) {
    int best = -1;
    std::size_t bestLen = 0;
    for (int d = 0; d < 26; ++d) {
        if (CheckDrive(d) != 0) continue;
        const std::string& r = drives[d].root;
        bool in = r == "/" || canon == r || (canon.size() > r.size() && canon.compare(0, r.size(), r) == 0 && canon[r.size()] == '/');
        if (in && (best < 0 || r.size() > bestLen)) {
            best = d;
            bestLen = r.size();
        }
    }
    return best;
}

std::string HostToDos(const std::string& hostPath) {
    std::string canon = Canonical(hostPath);
    if (canon.empty()) return {};
    int best = DriveHolding(canon);
    if (best < 0) return {};
    std::string dos = std::string(1, static_cast<char>('A' + best)) + ":";
    std::string dir = drives[best].root;
    std::string_view rest = std::string_view(canon).substr(dir == "/" ? 1 : dir.size());
    std::size_t p = 0;
    while (p < rest.size()) {
        if (rest[p] == '/') {
            ++p;
            continue;
        }
        std::size_t e = rest.find('/', p);
        if (e == std::string_view::npos) e = rest.size();
        auto l = GetListing(dir, best, dos.size() == 2);
        if (!l) return {};
        const Entry* en = l->FindHost(rest.substr(p, e - p));
        if (!en) return {};
        // A directory deeper than DOS can name lies on no drive for a DOS program.
        if (dos.size() - 2 > MaxDirPath) return {};
        dos += "\\" + en->dos;
        if (en->kind == Kind::Dir && dos.size() - 2 > MaxDirPath) return {};
        dir = Join(dir, en->host);
        p = e;
    }
    if (dos.size() == 2) dos += "\\";
    return dos;
}

std::string CurrentHostDir(int d) {
    std::string cd = drives[d].curDir;
    DosPath parsed;
    if (ParsePath(std::string(1, static_cast<char>('A' + d)) + ":" + cd, false, parsed) != 0) return {};
    std::string host;
    if (ResolveDir(parsed, parsed.parts.size(), host) != 0) return {};
    return host;
}

std::string StateForChild(const std::string& childCwd) {
    std::string s(1, static_cast<char>('A' + currentDrive));
    for (int d = 0; d < 26; ++d) {
        if (!drives[d].mapped) continue;
        s += "|";
        s += static_cast<char>('A' + d);
        s += ":" + drives[d].curDir;
        if (drives[d].written) s += "|w:" + std::string(1, static_cast<char>('A' + d)) + "=" + std::to_string(drives[d].written);
    }
    s += "|cwd=" + childCwd;
    return s;
}

int DosCode(int err, int notFound) {
    switch (err) {
    case 0: return 0;
    case ENOENT: return notFound;
    case ENOTDIR: case ENAMETOOLONG: return 3;
    case EACCES: case EPERM: case EEXIST: case ENOTEMPTY: case EISDIR: case ELOOP: case EBUSY:
    case EINVAL: case ETXTBSY: return 5;
    case EMFILE: case ENFILE: return 4;
    case EBADF: return 6;
    case EROFS: return 150;
    case EXDEV: return 17;
    case ENOMEM: return 8;
    case ENOSPC: case EDQUOT: return 101;
    default: return 162;
    }
}

bool ReadOnlyMode(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR); }

namespace {
int ParseStored(char* buf, ssize_t n) {
    if (n > 2 && buf[0] == '0' && (buf[1] == 'x' || buf[1] == 'X')) {
        buf[n] = 0;
        return static_cast<int>(std::strtoul(buf + 2, nullptr, 16) & (Hidden | SysFile | Archive));
    }
    return -1;
}

// Hidden, system and archive as stored, or -1 when nothing is stored.
int StoredAttr(const std::string& hostPath) {
    char buf[32];
    return ParseStored(buf, getxattr(hostPath.c_str(), "user.DOSATTRIB", buf, sizeof buf - 1));
}

// The same relative to an open directory: one step of path lookup instead of the whole path,
// where the kernel has the call (Linux 6.13 and later); else through the full path.
#if defined(__x86_64__) || defined(__aarch64__)
constexpr long GetXattrAt = 464;
#else
constexpr long GetXattrAt = -1;
#endif
std::atomic<bool> haveGetXattrAt{GetXattrAt > 0};

int StoredAttrAt(int dirfd, const std::string& name, const std::string& hostDir) {
    if (haveGetXattrAt) {
        char buf[32];
        struct {
            std::uint64_t value;
            std::uint32_t size;
            std::uint32_t flags;
        } args{reinterpret_cast<std::uintptr_t>(buf), sizeof buf - 1, 0};
        long n = syscall(GetXattrAt, dirfd, name.c_str(), 0, "user.DOSATTRIB", &args, sizeof args);
        if (n >= 0 || errno != ENOSYS) return ParseStored(buf, n);
        haveGetXattrAt = false;
    }
    return StoredAttr(Join(hostDir, name));
}

std::uint8_t Compose(std::string_view hostName, const struct stat& st, int stored) {
    std::uint8_t a = 0;
    bool dir = S_ISDIR(st.st_mode);
    if (dir)
        a |= Directory;
    else if (ReadOnlyMode(st))
        a |= ReadOnly;
    if (stored >= 0)
        a |= static_cast<std::uint8_t>(stored);
    else if (!dir)
        a |= Archive;  // without a stored attribute a file shows as written since its backup
    if (!hostName.empty() && hostName[0] == '.') a |= Hidden;
    return a;
}
}  // namespace

std::uint8_t AttrOf(const std::string& hostPath, std::string_view hostName, const struct stat& st) {
    return Compose(hostName, st, StoredAttr(hostPath));
}

std::uint8_t AttrOf(const Entry& e, int dirfd, const std::string& hostDir, const struct stat& st) {
    if (e.attrCtime.tv_sec != st.st_ctim.tv_sec || e.attrCtime.tv_nsec != st.st_ctim.tv_nsec) {
        e.storedAttr = StoredAttrAt(dirfd, e.host, hostDir);
        // A change time within the clock's granularity of now could hide a second change in
        // the same tick: read again next time.
        timespec now{};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        bool racy = st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec + 30'000'000LL >=
                    now.tv_sec * 1'000'000'000LL + now.tv_nsec;
        e.attrCtime = racy ? timespec{-1, 0} : st.st_ctim;
    }
    return Compose(e.host, st, e.storedAttr);
}

void StoreXattr(const std::string& hostPath, std::uint8_t attr) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%x", attr);
    setxattr(hostPath.c_str(), "user.DOSATTRIB", buf, std::strlen(buf), 0);
}

std::int32_t PackHostTime(const timespec& t) {
    time_t s = t.tv_sec;
    struct tm tm;
    if (!localtime_r(&s, &tm)) return PackTime(DateTime());
    DateTime dt{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return PackTime(dt);
}

bool IsProgramName(std::string_view dosName) {
    std::size_t dot = dosName.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string ext = UpperCase(dosName.substr(dot + 1));
    return ext == "EXE" || ext == "COM" || ext == "BAT";
}

}  // namespace pc::dosl

namespace pc {

using namespace dosl;

namespace detail {
void StartDos(int argc, char** argv) {
    for (Drive& d : drives) d = Drive();
    currentDrive = 2;
    InvalidateAll();
    SetUpDrives();
    InitPrograms(argc, argv);
    ResetMemory();
    names::SetEmsDevice(EmsPresent());

    char buf[PATH_MAX];
    std::string cwd = getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
    bool inherited = ParseState(std::getenv("CALVO_DOSSTATE"));
    inheritedState = inherited;
    StartNames(inherited);
    MapProgramDirectory();
    if (!inherited) WarnMissingDirectories();
    // A child started by a host program that changed directory (a shell) starts where that
    // program left the host's working directory.
    if (inherited) {
        if (!cwd.empty() && Canonical(cwd) != Canonical(hostCwdAtExec)) TakeHostDir(cwd);
        return;
    }
    if (!cwd.empty() && TakeHostDir(cwd)) return;
    // Not on any drive: the root of the first drive that is ready, else of the first drive.
    int first = -1;
    for (int d = 0; d < 26 && first < 0; ++d)
        if (CheckDrive(d) == 0) first = d;
    for (int d = 0; d < 26 && first < 0; ++d)
        if (drives[d].mapped) first = d;
    currentDrive = first < 0 ? 2 : first;
}
}  // namespace detail

std::int32_t PackTime(const DateTime& t) {
    if (t.Year < 1980) return (1 << 5 | 1) << 16;
    if (t.Year > 2107) return static_cast<std::int32_t>(((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u));
    std::uint32_t date = static_cast<std::uint32_t>((t.Year - 1980) << 9 | t.Month << 5 | t.Day);
    std::uint32_t time = static_cast<std::uint32_t>(t.Hour << 11 | t.Min << 5 | t.Sec / 2);
    return static_cast<std::int32_t>(date << 16 | time);
}

DateTime UnpackTime(std::int32_t packed) {
    std::uint32_t p = static_cast<std::uint32_t>(packed);
    DateTime t;
    t.Year = static_cast<int>((p >> 25) & 0x7F) + 1980;
    t.Month = static_cast<int>((p >> 21) & 0x0F);
    t.Day = static_cast<int>((p >> 16) & 0x1F);
    t.Hour = static_cast<int>((p >> 11) & 0x1F);
    t.Min = static_cast<int>((p >> 5) & 0x3F);
    t.Sec = static_cast<int>(p & 0x1F) * 2;
    return t;
}

void GetDir(int drive, std::string& dir) {
    int d = drive == 0 ? currentDrive : drive - 1;
    if (d < 0 || d >= 26) {
        dir = "?:\\";
        return;
    }
    dir = std::string(1, static_cast<char>('A' + d)) + ":" + (drives[d].mapped ? drives[d].curDir : "\\");
}

char CurrentDriveLetter() { return static_cast<char>('A' + currentDrive); }

bool DriveExists(char letter) {
    char l = UpCase(letter);
    return l >= 'A' && l <= 'Z' && drives[l - 'A'].mapped;
}

void ChDir(std::string_view path) {
    if (path.empty()) return SetInOutRes(3);
    DosPath p;
    bool hadDrive = path.size() >= 2 && path[1] == ':';
    if (int c = ParsePath(path, false, p)) return SetInOutRes(c == 2 ? 3 : c);
    if (p.DirString(p.parts.size()).size() > MaxDirPath) return SetInOutRes(3);
    std::string host;
    if (int c = ResolveDir(p, p.parts.size(), host)) return SetInOutRes(c);
    drives[p.drive].curDir = p.DirString(p.parts.size());
    if (hadDrive) currentDrive = p.drive;
}

namespace {
bool Vfs(int drive, struct statvfs& vs) {
    int d = drive == 0 ? currentDrive : drive - 1;
    if (CheckDrive(d) != 0) return false;
    return statvfs(drives[d].root.c_str(), &vs) == 0;
}
}  // namespace

std::int64_t DiskFree(int drive) {
    struct statvfs vs;
    if (!Vfs(drive, vs)) return -1;
    int d = drive == 0 ? currentDrive : drive - 1;
    std::int64_t free = static_cast<std::int64_t>(vs.f_bavail) * static_cast<std::int64_t>(vs.f_frsize);
    free = std::min(free, WriteRoom(d));
    return std::min<std::int64_t>(free, 2147483647);
}

std::int64_t DiskSize(int drive) {
    struct statvfs vs;
    if (!Vfs(drive, vs)) return -1;
    std::int64_t size = static_cast<std::int64_t>(vs.f_blocks) * static_cast<std::int64_t>(vs.f_frsize);
    return std::min<std::int64_t>(size, 2147483647);
}

}  // namespace pc
