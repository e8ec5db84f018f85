// Holds on names among running programs: an open file description lock (F_OFD_SETLK) on a
// hidden companion file beside the name. The kernel drops the lock when the last descriptor of
// the description closes, which also happens when the holder is killed; the descriptor is
// closed on exec, so a child never shares its parent's hold.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/Dos.h"
#include "dos/DosState.h"
#include "runtime/BoundedString.h"

namespace pc {

using namespace dosl;

namespace {

bool SameFile(int fd, int dirfd, const std::string& name) {
    struct stat held {}, named {};
    return fstat(fd, &held) == 0 && fstatat(dirfd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Locks the companion file `name` of the directory open as dirfd: 0, SharingViolation, or a
// DOS code. A companion that its holder removed between our open and our lock is opened again.
int LockCompanion(int dirfd, const std::string& name, int& fd) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        fd = ::openat(dirfd, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) return DosCode(errno, 3);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            const int err = errno;
            ::close(fd);
            fd = -1;
            return err == EAGAIN || err == EACCES ? SharingViolation : DosCode(err);
        }
        if (SameFile(fd, dirfd, name)) return 0;
        ::close(fd);
        fd = -1;
    }
    return SharingViolation;
}

// Gives the hold up: the companion is removed while still locked, so whoever opened it
// meanwhile finds it gone once it has the lock, and opens the name again.
void Drop(NameHold::Host& held) {
    if (SameFile(held.fd, held.dirfd, held.name)) ::unlinkat(held.dirfd, held.name.c_str(), 0);
    ::close(held.fd);
    ::close(held.dirfd);
    held.fd = held.dirfd = -1;
}

}  // namespace

// At the program's end the listing cache may be gone already: only the host is touched.
NameHold::~NameHold() {
    if (host_.fd >= 0) Drop(host_);
}

void TakeHold(NameHold& h, std::string_view name) {
    if (h.host().fd >= 0) {
        DosError = 0;
        return;
    }
    Target t;
    DosPath parsed;
    if (int c = ResolveTarget(name, t, &parsed)) {
        DosError = c;
        return;
    }
    if (t.isRoot) {
        DosError = 5;
        return;
    }
    if (drives[parsed.drive].readOnly) {
        DosError = 150;
        return;
    }
    const std::string companion = "." + UpperCase(t.dosName) + ".hold";
    int dirfd = DirFd(t) < 0 ? -1 : fcntl(DirFd(t), F_DUPFD_CLOEXEC, 0);
    if (dirfd < 0) {
        DosError = DosCode(errno, 3);
        return;
    }
    int fd = -1;
    DosError = LockCompanion(dirfd, companion, fd);
    if (DosError != 0) {
        ::close(dirfd);
        return;
    }
    h.host() = {fd, JoinHost(t.hostDir, companion), dirfd, companion};
    Invalidate(t.hostDir);
}

bool HoldsName(const NameHold& h) { return h.host().fd >= 0 && SameFile(h.host().fd, h.host().dirfd, h.host().name); }

void ReleaseHold(NameHold& h) {
    NameHold::Host& held = h.host();
    if (held.fd < 0) return;
    Drop(held);
    const std::size_t slash = held.path.rfind('/');
    if (slash != std::string::npos) Invalidate(held.path.substr(0, slash == 0 ? 1 : slash));
    held.path.clear();
}

}  // namespace pc
