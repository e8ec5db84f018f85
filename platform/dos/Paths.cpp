// DOS paths: parsed against the current drive and directories, resolved to host paths
// through the listings, and host paths named as DOS paths; ChDir.
#include <dirent.h>

#include <string>

#include "dos/Dos.h"
#include "dos/DosNames.h"
#include "dos/DosState.h"
#include "dos/Replace.h"

namespace pc::dosl {

// A separator goes in only where dir does not already end in one, so a drive rooted at "/" gives
// "/A" and not "//A". An empty dir gets one too.
void AppendHost(std::string& dir, std::string_view name) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    dir.append(name);
}

std::string JoinHost(const std::string& dir, std::string_view name) {
    std::string r = dir;
    AppendHost(r, name);
    return r;
}

// The length of what DirString(count) would return, found without building it: one backslash and
// the name for each part, or 1 for the root. The parts ACAD and DWG give 5 + 4 = 9. A count beyond
// the parts stops at the last one.
std::size_t DosPath::DirLength(std::size_t count) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) n += 1 + parts[i].size();
    return n == 0 ? 1 : n;
}

std::string DosPath::DirString(std::size_t count) const {
    std::string s;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) s += "\\" + parts[i];
    return s.empty() ? "\\" : s;
}

std::string DosPath::Full() const {
    return std::string(1, static_cast<char>('A' + drive)) + ":" + DirString(parts.size());
}

// Returns 0 or a DOS code: 15 for a bad or unmapped drive, 2 for a bad last component, 3 for a bad
// one before it. No directory is looked at, so success does not mean that the path exists. After a
// failure `out` may be partly filled.
int ParsePath(std::string_view path, bool wildcardsLast, DosPath& out) {
    out = DosPath();
    out.parts.reserve(8);  // one allocation for the paths of a usual depth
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
        // A relative path starts from its own drive's directory, not the current drive's: with D:
        // at \ACAD, "D:DWG" becomes the parts ACAD and DWG.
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
        // In "A\B\" the B is still the last component: it may hold wildcards where the caller
        // allows them, and a bad name there gives 2.
        if (!last && e + 1 == path.size()) {
            out.trailingSlash = true;
            last = true;
        }
        std::string canon;
        if (!names::CanonicalComponent(comp, last && wildcardsLast, canon)) return last ? 2 : 3;
        if (canon == ".") {
        } else if (canon == "..") {
            // At the root ".." stays there and is no error.
            if (!out.parts.empty()) out.parts.pop_back();
        } else {
            out.parts.push_back(std::move(canon));
        }
        p = e + 1;
    }
    return 0;
}

// Walks down from the drive's root, finding each part in its parent's listing and adding the
// host's spelling to the path. The outputs are set only on success. `count` may stop short of the
// last part, as for a target's parent, but must not exceed the number of parts, which are indexed
// unchecked.
int ResolveDir(const DosPath& p, std::size_t count, std::string& hostDir, std::shared_ptr<const Listing>* listing,
               bool takeNotices, bool bySearch, bool* watched) {
    const Drive& dr = drives[p.drive];
    // A drive that was ready is looked at through the listing of its root; only when that
    // fails is the drive's own state asked for its code.
    if (dr.root.empty() || dr.notReady || !dr.mapped)
        if (int c = CheckDrive(p.drive)) return c;
    if (takeNotices) TakeNoticesNow();
    const bool rootFollowed = FollowRoot(p.drive);
    std::string dir;
    dir.reserve(dr.root.size() + 256);  // grows in place down the path
    dir = dr.root;
    auto l = GetListing(dir, p.drive, false, bySearch && count == 0, false, rootFollowed ? RootFollowed : 0);
    if (!l) {
        // Kept first, since CheckDrive may change errno; the drive's own code goes before the
        // listing's.
        int err = errno;
        if (int c = CheckDrive(p.drive)) return c;
        return DosCode(err, 3);
    }
    if (p.DirLength(count) > MaxDirPath) return 3;
    bool watchedAbove = true;
    for (std::size_t i = 0; i < count; ++i) {
        // The entry lies in the listing that `l` holds, so its name and the vouching are taken
        // before `l` is replaced.
        const Entry* e = l->Find(p.parts[i]);
        if (!e || e->kind != Kind::Dir) return 3;
        AppendHost(dir, e->host);
        // A link's target is no entry of this directory: its watch vouches for nothing there.
        const std::uint64_t vouched = e->dirType == DT_LNK ? 0 : VouchesSince(*l);
        // One step without a vouching watch, such as a link, leaves everything below it unwatched
        // for this walk.
        watchedAbove = watchedAbove && vouched != 0;
        l = GetListing(dir, p.drive, false, bySearch && i + 1 == count, watchedAbove, vouched);
        if (!l) return DosCode(errno, 3);
    }
    if (watched) *watched = watchedAbove && l->watch >= 0;
    hostDir = std::move(dir);
    if (listing) *listing = std::move(l);
    return 0;
}

// Only the parent directory must exist. A missing last part still returns 0, with a null entry and
// the names a new file would get, so callers test t.entry. The entry belongs to t.listing, which
// must be kept as long as it is used.
int ResolveTarget(std::string_view path, Target& t, DosPath* parsed, bool takeNotices) {
    t = Target();
    DosPath p;
    if (int c = ParsePath(path, false, p)) return c;
    if (parsed) *parsed = p;
    t.drive = p.drive;
    // The root has no parent to be listed in, so its listing and entry stay null.
    if (p.parts.empty()) {
        if (int c = CheckDrive(p.drive)) return c;
        t.isRoot = true;
        t.hostDir = t.hostPath = drives[p.drive].root;
        return 0;
    }
    if (int c = ResolveDir(p, p.parts.size() - 1, t.hostDir, &t.listing, takeNotices, false, &t.watched)) return c;
    t.resolvedAt = ListingDepartures();
    t.entry = t.listing->Find(p.parts.back());
    t.dosName = t.entry ? t.entry->dos : p.parts.back();
    t.hostName = t.entry ? t.entry->host : names::HostForm(p.parts.back());
    t.hostPath = JoinHost(t.hostDir, t.hostName);
    return 0;
}

namespace {
// Host names that differ in letter case alone name the same file for DOS, which ignores case.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Only A to Z are folded; other bytes, those of accented letters included, must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}
}  // namespace

// Gives the target the source's host name where both share a DOS name. True only when a different
// existing file stays beside the new one; false does not mean that `t` is unchanged.
bool TakeSourceName(Target& t, std::string_view sourceHost, std::string_view sourceDos) {
    if (t.isRoot || !t.listing || sourceHost.empty() || sourceDos != t.dosName || IsReplacementName(sourceHost))
        return false;
    if (!t.entry) {
        if (sourceHost == t.hostName || t.listing->HoldsHost(sourceHost)) return false;
    } else if (SameIgnoringCase(t.entry->host, sourceHost)) {
        return false;
    } else if (const Entry* own = t.listing->FindHost(sourceHost)) {
        // The destination holds the source's host name under another alias: that file is the
        // one a copy replaces (and a move is refused by), as on the host.
        t.entry = own;
        t.dosName = own->dos;
        t.hostName = own->host;
        t.hostPath = JoinHost(t.hostDir, t.hostName);
        return false;
    }
    // Read before the entry is cleared, which makes the target a new file.
    const bool beside = t.entry != nullptr;
    t.entry = nullptr;
    t.hostName = sourceHost;
    t.hostPath = JoinHost(t.hostDir, t.hostName);
    return beside;
}

std::string HostToDos(const std::string& hostPath) {
    std::string canon = CanonicalHostPath(hostPath);
    if (canon.empty()) return {};
    int best = DriveHolding(canon);
    if (best < 0) return {};
    std::string dos = std::string(1, static_cast<char>('A' + best)) + ":";
    std::string dir = drives[best].root;
    // With the root /home/c, /home/c/Work leaves "/Work"; the loop skips the slash.
    std::string_view rest = std::string_view(canon).substr(dir == "/" ? 1 : dir.size());
    std::size_t p = 0;
    std::uint64_t vouched = 0;
    while (p < rest.size()) {
        if (rest[p] == '/') {
            ++p;
            continue;
        }
        std::size_t e = rest.find('/', p);
        if (e == std::string_view::npos) e = rest.size();
        auto l = GetListing(dir, best, dos.size() == 2, false, false, vouched);
        if (!l) return {};
        const Entry* en = l->FindHost(rest.substr(p, e - p));
        if (!en) return {};
        vouched = en->dirType == DT_LNK ? 0 : VouchesSince(*l);
        // A directory deeper than DOS can name lies on no drive for a DOS program.
        if (dos.size() - 2 > MaxDirPath) return {};
        dos += "\\" + en->Shown();
        // The 2 is the drive letter and colon. A file's own name may go past the limit, but a
        // directory's may not.
        if (en->kind == Kind::Dir && dos.size() - 2 > MaxDirPath) return {};
        dir = JoinHost(dir, en->host);
        p = e;
    }
    if (dos.size() == 2) dos += "\\";
    return dos;
}

// Resolved anew at each call, so a directory that has since gone gives "". `d` must be 0 to 25, as
// it is used as an index before any check.
std::string CurrentHostDir(int d) {
    std::string cd = drives[d].curDir;
    DosPath parsed;
    if (ParsePath(std::string(1, static_cast<char>('A' + d)) + ":" + cd, false, parsed) != 0) return {};
    std::string host;
    if (ResolveDir(parsed, parsed.parts.size(), host) != 0) return {};
    return host;
}

}  // namespace pc::dosl

namespace pc {

using namespace dosl;

void ChDir(std::string_view path) {
    if (path.empty()) return SetInOutRes(3);
    DosPath p;
    bool hadDrive = path.size() >= 2 && path[1] == ':';
    // To ChDir even the last component is a directory, so a bad one is a path error.
    if (int c = ParsePath(path, false, p)) return SetInOutRes(c == 2 ? 3 : c);
    if (p.DirLength(p.parts.size()) > MaxDirPath) return SetInOutRes(3);
    std::string host;
    if (int c = ResolveDir(p, p.parts.size(), host)) return SetInOutRes(c);
    // Set only once the directory has been resolved, so a failed ChDir leaves the old one in
    // place.
    drives[p.drive].curDir = p.DirString(p.parts.size());
    if (hadDrive) currentDrive = p.drive;
}

}  // namespace pc
