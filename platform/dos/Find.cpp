// Directory search (find first / find next), attributes and time stamps by name.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "dos/Dos.h"
#include "dos/DosNames.h"
#include "dos/DosState.h"

namespace pc {

using namespace dosl;

namespace {

struct FindState {
    std::shared_ptr<const Listing> listing;
    std::string hostDir;
    int fd = -1;
    names::Padded mask{};
    std::uint8_t attr = 0;
    int dots = 0;  // 0 ".", 1 "..", 2 the entries
    std::size_t next = 0;
    ~FindState() {
        if (fd >= 0) close(fd);
    }
};

bool Allowed(std::uint8_t entryAttr, std::uint8_t asked) {
    return (entryAttr & (Hidden | SysFile | Directory) & ~asked) == 0;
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
        struct stat st;
        if (fstatat(f->fd, name, &st, 0) != 0) continue;
        s.Attr = Directory;
        s.Time = PackHostTime(st.st_mtim);
        s.Size = 0;
        s.Name = name;
        DosError = 0;
        return;
    }
    const auto& entries = f->listing->entries;
    while (f->next < entries.size()) {
        const Entry& e = entries[f->next++];
        if (e.kind == Kind::Blocked) continue;
        if (e.kind == Kind::Dir && !(f->attr & Directory)) continue;
        if (!names::MatchPadded(f->mask, names::PadName(e.dos))) continue;
        struct stat st;
        if (fstatat(f->fd, e.host.c_str(), &st, 0) != 0) continue;  // gone since the listing
        std::uint8_t a = AttrOf(e, f->fd, f->hostDir, st);
        if (!Allowed(a, f->attr)) continue;
        s.Attr = a;
        s.Time = PackHostTime(st.st_mtim);
        s.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
        s.Name = e.dos;
        DosError = 0;
        return;
    }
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
    std::string host;
    if (int c = ResolveDir(p, p.parts.size(), host)) {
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
    f->listing = GetListing(host, p.drive);
    f->fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!f->listing || f->fd < 0) {
        DosError = DosCode(errno, 3);
        return;
    }
    f->hostDir = host;
    f->mask = names::PadMask(canon);
    f->attr = attr;
    f->dots = p.parts.empty() ? 2 : 0;
    s.state = f;
    Next(s);
}

void FindNext(SearchRec& s) { Next(s); }

namespace {
// Looks up an existing entry by DOS name; DosError and false when there is none.
bool Existing(std::string_view name, Target& t, struct stat& st) {
    if (int c = ResolveTarget(name, t)) {
        // The attribute and time services name a file by its path: DOS reports a drive that
        // does not exist there as a path that is not found.
        DosError = c == 15 ? 3 : c;
        return false;
    }
    if (t.isRoot || !t.entry || stat(t.hostPath.c_str(), &st) != 0) {
        DosError = 2;
        return false;
    }
    return true;
}

int DriveOf(std::string_view name) {
    DosPath p;
    ParsePath(name, false, p);
    return p.drive;
}
}  // namespace

void GetFAttr(std::string_view name, std::uint16_t& attr) {
    Target t;
    struct stat st;
    if (!Existing(name, t, st)) return;
    attr = AttrOf(t.hostPath, t.entry->host, st);
    DosError = 0;
}

void SetFAttr(std::string_view name, std::uint16_t attr) {
    Target t;
    struct stat st;
    if (!Existing(name, t, st)) return;
    if (drives[DriveOf(name)].readOnly) {
        DosError = 150;
        return;
    }
    if (attr & (VolumeID | Directory)) {
        DosError = 5;
        return;
    }
    bool dir = S_ISDIR(st.st_mode);
    if (!dir) {
        mode_t m = st.st_mode & 07777;
        mode_t want = (attr & ReadOnly) ? (m & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (m | S_IWUSR);
        if (want != m && chmod(t.hostPath.c_str(), want) != 0) {
            DosError = DosCode(errno);
            return;
        }
    }
    StoreXattr(t.hostPath, static_cast<std::uint8_t>((attr & (ReadOnly | Hidden | SysFile | Archive)) | (dir ? Directory : 0)));
    DosError = 0;
}

void GetFTime(std::string_view name, std::int32_t& time) {
    Target t;
    struct stat st;
    if (!Existing(name, t, st)) return;
    time = PackHostTime(st.st_mtim);
    DosError = 0;
}

namespace dosl {
time_t HostTimeOf(std::int32_t packed) {
    DateTime d = UnpackTime(packed);
    struct tm tm{};
    tm.tm_year = d.Year - 1900;
    tm.tm_mon = d.Month - 1;
    tm.tm_mday = d.Day;
    tm.tm_hour = d.Hour;
    tm.tm_min = d.Min;
    tm.tm_sec = d.Sec;
    tm.tm_isdst = -1;
    return mktime(&tm);
}
}  // namespace dosl

void SetFTime(std::string_view name, std::int32_t time) {
    Target t;
    struct stat st;
    if (!Existing(name, t, st)) return;
    if (drives[DriveOf(name)].readOnly) {
        DosError = 150;
        return;
    }
    if (ReadOnlyMode(st)) {
        DosError = 5;
        return;
    }
    timespec ts[2];
    ts[0].tv_sec = 0;
    ts[0].tv_nsec = UTIME_OMIT;
    ts[1].tv_sec = HostTimeOf(time);
    ts[1].tv_nsec = 0;
    DosError = utimensat(AT_FDCWD, t.hostPath.c_str(), ts, 0) == 0 ? 0 : DosCode(errno);
}

}  // namespace pc
