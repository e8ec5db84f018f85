// Replacing a file in one step: write beside, then rename into place.
//
// The hidden file is named ".calvo~PID~N" (PID the writer's process, N counting its files) and
// marked as the layer's own: the extended attribute user.calvo.scratch holds that name, set
// when the file is made and taken off once the file has its real name. Its writer holds a lock
// on it until it is committed or discarded; a marked file whose lock is free and whose process
// is gone was left by a program that was killed, and the next listing of its directory removes
// it. A file that only has such a name (a user's, or one on a disk without extended
// attributes) is never removed.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dos/DosState.h"
#include "dos/Replace.h"

namespace pc::dosl {

namespace {

constexpr std::string_view Prefix = ".calvo~";
constexpr const char* ScratchMark = "user.calvo.scratch";

void Mark(int fd, const std::string& name) { fsetxattr(fd, ScratchMark, name.data(), name.size(), 0); }

// Whether the file of fd carries the mark of the scratch file `name`.
bool Marked(int fd, std::string_view name) {
    char value[64];
    const ssize_t n = fgetxattr(fd, ScratchMark, value, sizeof value);
    return n >= 0 && std::string_view(value, static_cast<std::size_t>(n)) == name;
}

std::string HiddenName() {
    static unsigned counter = 0;
    return std::string(Prefix) + std::to_string(getpid()) + "~" + std::to_string(++counter);
}

bool Digits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// The writer's process id of a replacement name, or 0 when the name is none.
pid_t WriterOf(std::string_view name) {
    if (name.substr(0, Prefix.size()) != Prefix) return 0;
    name.remove_prefix(Prefix.size());
    const std::size_t tilde = name.find('~');
    if (tilde == std::string_view::npos || !Digits(name.substr(0, tilde)) || !Digits(name.substr(tilde + 1))) return 0;
    return static_cast<pid_t>(std::strtol(std::string(name.substr(0, tilde)).c_str(), nullptr, 10));
}

struct flock WholeFile(short type) {
    struct flock l{};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    return l;
}

// Permissions, owner and extended attributes of the old file (open as oldFd) on the new one.
// The stored DOS attributes are the new file's own. What the host refuses (another owner, a
// security label) is left as the new file has it.
void CarryOver(int oldFd, const struct stat& old, int fd) {
    const std::string oldPath = FdPath(oldFd);
    if (fchown(fd, old.st_uid, old.st_gid) != 0) (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)!fchmod(fd, old.st_mode & 07777);
    ssize_t size = listxattr(oldPath.c_str(), nullptr, 0);
    if (size <= 0) return;
    std::vector<char> names(static_cast<std::size_t>(size));
    size = listxattr(oldPath.c_str(), names.data(), names.size());
    std::vector<char> value;
    for (ssize_t p = 0; p < size; p += static_cast<ssize_t>(std::strlen(names.data() + p)) + 1) {
        const char* name = names.data() + p;
        if (std::strcmp(name, "user.DOSATTRIB") == 0 || std::strcmp(name, ScratchMark) == 0) continue;
        ssize_t n = getxattr(oldPath.c_str(), name, nullptr, 0);
        if (n < 0) continue;
        value.resize(static_cast<std::size_t>(n));
        n = getxattr(oldPath.c_str(), name, value.data(), value.size());
        if (n >= 0) fsetxattr(fd, name, value.data(), static_cast<std::size_t>(n), 0);
    }
}

}  // namespace

int BeginReplacement(int dirfdIn, const std::string& hostDir, const std::string& finalName, int oldFd,
                     const struct stat* old, mode_t mode, Replacement& r) {
    r = Replacement();
    int dirfd = fcntl(dirfdIn, F_DUPFD_CLOEXEC, 0);
    if (dirfd < 0) return -1;
    int fd = -1;
    std::string name;
    do {
        name = HiddenName();
        fd = ::openat(dirfd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, old ? 0600 : mode);
    } while (fd < 0 && errno == EEXIST);
    if (fd < 0) {
        int err = errno;
        ::close(dirfd);
        errno = err;
        return -1;
    }
    struct flock l = WholeFile(F_WRLCK);
    fcntl(fd, F_OFD_SETLK, &l);
    if (old) CarryOver(oldFd, *old, fd);
    Mark(fd, name);
    r.dirfd = dirfd;
    r.fd = fd;
    r.tempName = std::move(name);
    r.finalName = finalName;
    r.hostDir = hostDir;
    return fd;
}

namespace {

// Whether an unnamed file can surely be given a name later: through its descriptor where the
// host allows that, and else through its path in /proc, which is there for every program.
bool CanNameUnnamed() {
    static const bool can = access("/proc/self/fd", X_OK) == 0;
    return can;
}

// Gives the file of fd (unnamed, or any open file) the name `name` in the directory open as
// dirfd; 0 or errno (EEXIST: the name is taken).
int LinkUnnamed(int fd, int dirfd, const std::string& name) {
    if (linkat(fd, "", dirfd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return errno;
    return linkat(AT_FDCWD, FdPath(fd).c_str(), dirfd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// A new file's commit that found its name taken: a regular file there is replaced by a rename
// from a hidden name (the unnamed file gets one first); anything else stays (EACCES).
int ReplaceTakenName(Replacement& r) {
    struct stat there;
    if (fstatat(r.dirfd, r.finalName.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISREG(there.st_mode)) return EACCES;
    if (r.unnamed >= 0) {
        struct flock l = WholeFile(F_WRLCK);
        fcntl(r.unnamed, F_OFD_SETLK, &l);  // a hidden name, as BeginReplacement gives one
        r.tempName = HiddenName();
        Mark(r.unnamed, r.tempName);
        if (int err = LinkUnnamed(r.unnamed, r.dirfd, r.tempName)) {
            r.tempName.clear();
            return err;
        }
    }
    return renameat(r.dirfd, r.tempName.c_str(), r.dirfd, r.finalName.c_str()) == 0 ? 0 : errno;
}

}  // namespace

int BeginNewFile(int dirfd, const std::string& hostDir, const std::string& finalName, mode_t mode, Replacement& r) {
    r = Replacement();
    if (CanNameUnnamed()) {
        int fd = ::openat(dirfd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd >= 0 && (r.dirfd = fcntl(dirfd, F_DUPFD_CLOEXEC, 0)) < 0) {
            ::close(fd);
            return -1;
        }
        if (fd >= 0) {
            r.unnamed = r.fd = fd;
            r.finalName = finalName;
            r.hostDir = hostDir;
            r.fresh = true;
            return fd;
        }
        // A file system without unnamed files gets a hidden one; any other failure is the
        // directory's (no room, no permission) and would be the same for a hidden file.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
    }
    int fd = BeginReplacement(dirfd, hostDir, finalName, -1, nullptr, mode, r);
    r.fresh = fd >= 0;
    return fd;
}

int CommitReplacement(Replacement& r, bool* tookFreeName) {
    if (tookFreeName) *tookFreeName = false;
    if (!r.active()) return 0;
    StopPoint("commit");
    int err;
    if (r.unnamed >= 0) {
        err = LinkUnnamed(r.unnamed, r.dirfd, r.finalName);
    } else if (r.fresh) {
        err = renameat2(r.dirfd, r.tempName.c_str(), r.dirfd, r.finalName.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
        if (err == EINVAL) {
            // A file system without the no-replace rename: the name is looked at first.
            struct stat there;
            err = fstatat(r.dirfd, r.finalName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 ? EEXIST : 0;
            if (!err && renameat(r.dirfd, r.tempName.c_str(), r.dirfd, r.finalName.c_str()) != 0) err = errno;
        }
    } else {
        err = renameat(r.dirfd, r.tempName.c_str(), r.dirfd, r.finalName.c_str()) == 0 ? 0 : errno;
    }
    const bool taken = err == EEXIST && r.fresh;
    if (taken) err = ReplaceTakenName(r);
    if (tookFreeName) *tookFreeName = !err && r.fresh && !taken;
    if (err && !r.tempName.empty()) unlinkat(r.dirfd, r.tempName.c_str(), 0);
    if (!err && r.fd >= 0) fremovexattr(r.fd, ScratchMark);  // a user's file from now on
    if (r.dirfd >= 0) ::close(r.dirfd);
    r = Replacement();
    return err;
}

void DiscardReplacement(Replacement& r) {
    if (!r.active()) return;
    if (!r.tempName.empty()) unlinkat(r.dirfd, r.tempName.c_str(), 0);
    if (r.dirfd >= 0) ::close(r.dirfd);
    r = Replacement();
}

namespace {

// A copy of the file open as fileFd under the hidden name of r, with its contents, times,
// permissions and extended attributes (the stored DOS attributes included). 0 or errno.
int CopyInto(int fileFd, const struct stat& st, int fd) {
    const std::string path = FdPath(fileFd);
    int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    int err = 0;
    for (;;) {
        ssize_t n = copy_file_range(in, nullptr, fd, nullptr, 1 << 30, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
    }
    ::close(in);
    if (err) return err;
    CarryOver(fileFd, st, fd);
    char attr[32];
    ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", attr, sizeof attr);
    if (n > 0) fsetxattr(fd, "user.DOSATTRIB", attr, static_cast<std::size_t>(n), 0);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(fd, times);
    return 0;
}

}  // namespace

int SaveBackup(int fileFd, int dirfd, const std::string& backupName) {
    struct stat st, there;
    if (fstat(fileFd, &st) != 0) return errno;
    // A backup that is this file already (a second name of it) holds it: a rename between two
    // names of one file does nothing, and would leave the hidden name behind.
    if (fstatat(dirfd, backupName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_dev == st.st_dev &&
        there.st_ino == st.st_ino)
        return 0;
    Replacement r;
    int fd = BeginReplacement(dirfd, std::string(), backupName, -1, nullptr, 0600, r);
    if (fd < 0) return errno;
    ::close(fd);
    fd = -1;
    // The hidden name is only a place to make the second name in: it goes again at once. The
    // second name is marked as ours through a descriptor of its own.
    int err = 0;
    if (unlinkat(r.dirfd, r.tempName.c_str(), 0) != 0 || (err = LinkUnnamed(fileFd, r.dirfd, r.tempName)) != 0) {
        if (!err) err = errno;
        // A host that cannot give a file two names (or not this one) gets a copy.
        if (err != ENOSPC && err != EDQUOT && err != EIO) {
            fd = ::openat(r.dirfd, r.tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            err = fd < 0 ? errno : CopyInto(fileFd, st, fd);
        }
    } else {
        fd = ::openat(r.dirfd, r.tempName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd >= 0) Mark(fd, r.tempName);
    r.fd = fd;
    if (err) {
        DiscardReplacement(r);
    } else {
        StopPoint("backup");
        err = CommitReplacement(r);
    }
    if (fd >= 0) ::close(fd);
    return err;
}

bool IsReplacementName(std::string_view hostName) { return WriterOf(hostName) != 0; }

void RemoveIfAbandoned(int dirfd, const std::string& hostName) {
    // Called in the middle of reading a directory, whose end shows in errno.
    struct KeepErrno {
        int saved = errno;
        ~KeepErrno() { errno = saved; }
    } keep;
    const pid_t writer = WriterOf(hostName);
    if (writer == 0 || writer == getpid()) return;
    if (kill(writer, 0) == 0 || errno != ESRCH) return;  // the writer may still be at work
    int fd = ::openat(dirfd, hostName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    struct flock l = WholeFile(F_WRLCK);
    struct stat held, named;
    // Only a file that the layer marked is one of ours. A lock still held means a writer this
    // process cannot see (another pid namespace).
    if (Marked(fd, hostName) && fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type == F_UNLCK && fstat(fd, &held) == 0 &&
        fstatat(dirfd, hostName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev)
        unlinkat(dirfd, hostName.c_str(), 0);
    ::close(fd);
}

void StopPoint(std::string_view name) {
    static const std::string setting = [] {
        const char* s = std::getenv("CALVO_STOP");
        return std::string(s ? s : "");
    }();
    if (setting.empty()) return;
    static const std::string point = setting.substr(0, setting.find(':'));
    static long remaining = setting.find(':') == std::string::npos ? 1 : std::atol(setting.c_str() + setting.find(':') + 1);
    if (name != point || remaining <= 0) return;
    if (--remaining == 0) raise(SIGSTOP);
}

}  // namespace pc::dosl
