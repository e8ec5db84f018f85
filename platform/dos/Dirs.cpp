// Making, removing and entering directories; erasing and renaming files.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "dos/Dos.h"
#include "dos/DosState.h"
#include "dos/Replace.h"

namespace pc {

using namespace dosl;

namespace {

std::string Canon(const std::string& p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

// True when the host directory is the current directory of some drive (any == false) or
// holds one (any == true).
bool InUseAsCurrent(const std::string& hostDir, bool orAbove) {
    std::string c = Canon(hostDir);
    for (int d = 0; d < 26; ++d) {
        if (!drives[d].mapped || CheckDrive(d) != 0) continue;
        std::string cur = CurrentHostDir(d);
        if (cur.empty()) continue;
        cur = Canon(cur);
        if (cur == c) return true;
        if (orAbove && cur.size() > c.size() && cur.compare(0, c.size(), c) == 0 && (c == "/" || cur[c.size()] == '/'))
            return true;
    }
    return false;
}

// The listing a target was looked up in, let go so that the cache may change it in place.
const Listing* Release(Target& t) {
    const Listing* l = t.listing.get();
    t.listing.reset();
    t.entry = nullptr;
    return l;
}

// The execute bits for a file renamed to a program's name, in the directory it was renamed in.
void AddExecuteBits(int dirfd, const std::string& name) {
    HostFd file(openat(dirfd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    mode_t m = st.st_mode & 07777;
    mode_t x = ((m & S_IRUSR) ? S_IXUSR : 0) | ((m & S_IRGRP) ? S_IXGRP : 0) | ((m & S_IROTH) ? S_IXOTH : 0);
    if ((m | x) != m) chmod(FdPath(file.fd).c_str(), m | x);
}

}  // namespace

void MkDir(std::string_view path) {
    Target t;
    DosPath p;
    if (int c = ResolveTarget(path, t, &p)) return SetInOutRes(c == 2 ? 3 : c);
    if (t.isRoot || t.entry || names::IsDeviceName(t.dosName)) return SetInOutRes(5);
    if (p.DirLength(p.parts.size()) > MaxDirPath) return SetInOutRes(3);
    if (drives[p.drive].readOnly) return SetInOutRes(150);
    if (WriteRoom(p.drive) == 0) return SetInOutRes(5);
    if (DirFd(t) < 0 || mkdirat(DirFd(t), t.hostName.c_str(), 0777) != 0) {
        int err = errno;
        Invalidate(t.hostDir);
        return SetInOutRes(err == ENOSPC ? 5 : DosCode(err, 3));
    }
    ListingAdded(t.hostDir, Release(t), t.hostName, t.dosName, Kind::Dir);
}

void RmDir(std::string_view path) {
    Target t;
    DosPath p;
    if (int c = ResolveTarget(path, t, &p)) return SetInOutRes(c == 2 ? 3 : c);
    if (t.isRoot) return SetInOutRes(InUseAsCurrent(t.hostPath, false) ? 16 : 5);
    if (!t.entry || t.entry->kind != Kind::Dir) return SetInOutRes(3);
    if (InUseAsCurrent(t.hostPath, false)) return SetInOutRes(16);
    if (drives[p.drive].readOnly) return SetInOutRes(150);
    int r = DirFd(t) < 0 ? -1 : unlinkat(DirFd(t), t.entry->host.c_str(), AT_REMOVEDIR);
    int err = errno;
    Invalidate(t.hostPath);
    if (r != 0) {
        Invalidate(t.hostDir);
        return SetInOutRes(DosCode(err, 3));
    }
    std::string host = t.entry->host;
    ListingRemoved(t.hostDir, Release(t), host);
}

bool IdentifyDirectory(std::string_view path, DirectoryId& id) {
    DosPath p;
    std::string host;
    std::shared_ptr<const Listing> listing;
    if (ParsePath(path, false, p) != 0 || ResolveDir(p, p.parts.size(), host, &listing) != 0) return false;
    // The listing's identity is the directory's: a listing is used only while its path still
    // leads to the directory it was read from.
    id.device = listing->dev;
    id.inode = listing->ino;
    return true;
}

void Erase(std::string_view name) {
    Target t;
    DosPath p;
    if (int c = ResolveTarget(name, t, &p)) return SetInOutRes(c);
    if (t.isRoot || !t.entry) return SetInOutRes(2);
    if (t.entry->kind == Kind::Dir) return SetInOutRes(5);
    if (drives[p.drive].readOnly) return SetInOutRes(150);
    struct stat st;
    if (StatEntry(t, st) != 0) return SetInOutRes(DosCode(errno));
    if (ReadOnlyMode(st)) return SetInOutRes(5);
    StopPoint("erase");
    if (unlinkat(DirFd(t), t.entry->host.c_str(), 0) != 0) {
        int err = errno;
        Invalidate(t.hostDir);
        return SetInOutRes(DosCode(err));
    }
    std::string host = t.entry->host;
    ListingRemoved(t.hostDir, Release(t), host);
}

void Rename(std::string_view oldName, std::string_view newName) {
    Target from, to;
    DosPath pf, pt;
    if (int c = ResolveTarget(oldName, from, &pf)) return SetInOutRes(c);
    if (from.isRoot || !from.entry) return SetInOutRes(2);
    if (int c = ParsePath(newName, false, pt)) return SetInOutRes(c == 2 ? 5 : c);
    // Renaming moves an entry within its drive only, whatever the host file systems are.
    if (pt.drive != pf.drive) return SetInOutRes(17);
    if (int c = ResolveTarget(newName, to, &pt, false)) return SetInOutRes(c == 2 ? 5 : c);
    if (to.isRoot || to.entry) return SetInOutRes(5);  // never replaces
    if (names::IsDeviceName(to.dosName)) return SetInOutRes(5);  // a device is no entry to rename to
    if (drives[pf.drive].readOnly) return SetInOutRes(150);
    // Moved under the DOS name it is listed as, an entry keeps its host name.
    TakeSourceName(to, from.entry->host, from.entry->dos);
    bool dir = from.entry->kind == Kind::Dir;
    if (dir) {
        // DOS renames a directory in place; it cannot move one elsewhere.
        if (Canon(from.hostDir) != Canon(to.hostDir)) return SetInOutRes(5);
        if (InUseAsCurrent(from.hostPath, true)) return SetInOutRes(5);
        if (pt.DirLength(pt.parts.size()) > MaxDirPath) return SetInOutRes(3);
    }
    // A read-only file is renamed and moved like any other: DOS protects its contents (no
    // write, no erase), not its name. A file gone since its listing fails in the rename (2).
    StopPoint("rename");
    const int fromDir = DirFd(from), toDir = DirFd(to);
    const char* fromName = from.entry->host.c_str();
    int r = fromDir < 0 || toDir < 0 ? -1 : renameat2(fromDir, fromName, toDir, to.hostName.c_str(), RENAME_NOREPLACE);
    if (r != 0 && errno == EINVAL) {
        // A file system without the no-replace rename: the target was found absent above.
        struct stat st;
        if (fstatat(toDir, to.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = EEXIST;
        } else {
            r = renameat(fromDir, fromName, toDir, to.hostName.c_str());
        }
    }
    int err = errno;
    if (dir) Invalidate(from.hostPath);
    if (r != 0) {
        Invalidate(from.hostDir);
        Invalidate(to.hostDir);
        return SetInOutRes(DosCode(err));
    }
    std::string host = from.entry->host;
    Kind kind = from.entry->kind;
    const Listing* seenFrom = Release(from);
    const Listing* seenTo = Release(to);
    ListingMoved(from.hostDir, seenFrom, host, to.hostDir, seenTo, to.hostName, to.dosName, kind);
    if (!dir && IsProgramName(to.dosName)) AddExecuteBits(toDir, to.hostName);
}

namespace {
// Looks up a file and the name on the same drive that it is to fill in one step: a file
// there is replaced (read-only: 5, as erasing it would be). Returns 0 or the DOS code.
int FileOntoName(std::string_view name, std::string_view target, Target& from, Target& to) {
    DosPath pf, pt;
    if (int c = ResolveTarget(name, from, &pf)) return c;
    if (from.isRoot || !from.entry || from.entry->kind == Kind::Dir) return from.entry ? 5 : 2;
    if (int c = ParsePath(target, false, pt)) return c == 2 ? 5 : c;
    if (pt.drive != pf.drive) return 17;
    if (int c = ResolveTarget(target, to, &pt, false)) return c == 2 ? 5 : c;
    if (to.isRoot || (to.entry && to.entry->kind == Kind::Dir)) return 5;
    if (drives[pf.drive].readOnly) return 150;
    struct stat st;
    if (to.entry && StatEntry(to, st) == 0 && ReadOnlyMode(st)) return 5;
    return 0;
}
}  // namespace

void SaveBackup(std::string_view name, std::string_view backupName) {
    Target from, to;
    if (int c = FileOntoName(name, backupName, from, to)) return SetInOutRes(c);
    HostFd file(OpenEntry(from, O_PATH));
    int err = file.fd < 0 ? errno : DirFd(to) < 0 ? errno : dosl::SaveBackup(file.fd, DirFd(to), to.hostName);
    Invalidate(to.hostDir);
    if (err) SetInOutRes(DosCode(err));
}

void ReplaceFile(std::string_view newFile, std::string_view target) {
    Target from, to;
    if (int c = FileOntoName(newFile, target, from, to)) return SetInOutRes(c);
    StopPoint("rename");
    int r = DirFd(from) < 0 || DirFd(to) < 0 ? -1 : renameat(DirFd(from), from.entry->host.c_str(), DirFd(to), to.hostName.c_str());
    int err = errno;
    Invalidate(from.hostDir);
    Invalidate(to.hostDir);
    if (r != 0) return SetInOutRes(DosCode(err));
    if (IsProgramName(to.dosName)) AddExecuteBits(DirFd(to), to.hostName);
}

}  // namespace pc
