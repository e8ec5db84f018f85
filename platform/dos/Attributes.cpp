// DOS attributes of host entries: read-only from the owner's write permission, directory from
// the host, hidden, system and archive in the extended attribute user.DOSATTRIB; the
// extensions that make a file a program.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/Dos.h"
#include "dos/DosState.h"

namespace pc::dosl {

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

// The same of the entry `name` of an open directory, never following it: one step of path
// lookup, where the kernel has the call (Linux 6.13 and later); else through the entry opened
// in the directory.
#if defined(__x86_64__) || defined(__aarch64__)
constexpr long GetXattrAt = 464;
#else
constexpr long GetXattrAt = -1;
#endif
std::atomic<bool> haveGetXattrAt{GetXattrAt > 0};

int StoredAttrAt(int dirfd, const std::string& name) {
    if (haveGetXattrAt) {
        char buf[32];
        struct {
            std::uint64_t value;
            std::uint32_t size;
            std::uint32_t flags;
        } args{reinterpret_cast<std::uintptr_t>(buf), sizeof buf - 1, 0};
        long n = syscall(GetXattrAt, dirfd, name.c_str(), AT_SYMLINK_NOFOLLOW, "user.DOSATTRIB", &args, sizeof args);
        if (n >= 0) return ParseStored(buf, n);
        // Nothing stored, or a file system that stores nothing: the answer. Any other failure
        // (a kernel without the call, a filter that refuses it, a form of the call the kernel
        // reads otherwise) is the call's, not the file's: ask through the entry opened.
        if (errno == ENODATA || errno == ENOTSUP) return -1;
        if (errno == ENOSYS) haveGetXattrAt = false;
    }
    HostFd entry(openat(dirfd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (entry.fd < 0 || fstat(entry.fd, &st) != 0 || S_ISLNK(st.st_mode)) return -1;
    return StoredAttr(FdPath(entry.fd));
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

std::uint8_t AttrOf(const Listing& l, const Entry& e, int dirfd, int entryFd, const struct stat& st) {
    if (e.attrCtime.tv_sec != st.st_ctim.tv_sec || e.attrCtime.tv_nsec != st.st_ctim.tv_nsec || e.attrIno != st.st_ino) {
        int stored = -1;
        if (!(RecordCovers(e) && l.record.Answers(st.st_ctim, st.st_ino, stored)))
            stored = entryFd >= 0 ? StoredAttr(FdPath(entryFd)) : StoredAttrAt(dirfd, e.host);
        e.storedAttr = stored;
        e.attrIno = st.st_ino;
        // A change time within the clock's granularity of now could hide a second change in
        // the same tick: read again next time.
        timespec now{};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        e.attrCtime = WithinSlack(st.st_ctim, now) ? timespec{-1, 0} : st.st_ctim;
    }
    return Compose(e.host, st, e.storedAttr);
}

void StoreXattr(const std::string& hostPath, std::uint8_t attr) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%x", attr);
    setxattr(hostPath.c_str(), "user.DOSATTRIB", buf, std::strlen(buf), 0);
}

void StoreXattr(int fd, std::uint8_t attr) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%x", attr);
    fsetxattr(fd, "user.DOSATTRIB", buf, std::strlen(buf), 0);
}

bool IsProgramName(std::string_view dosName) {
    std::size_t dot = dosName.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string ext = UpperCase(dosName.substr(dot + 1));
    return ext == "EXE" || ext == "COM" || ext == "BAT";
}

}  // namespace pc::dosl
