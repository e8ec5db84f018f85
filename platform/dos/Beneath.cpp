// Host calls that act on what the layer resolved. A path is never handed to the host whole:
// it is opened beneath its drive's root (openat2 with RESOLVE_BENEATH), and the calls on an
// entry are made on the descriptor of its directory (the *at calls) without following its
// last component, so that a directory that another program swaps for a link between the
// layer's look and its call can never take the call outside the drive. Where the kernel has
// no openat2, or a path holds an absolute link (which RESOLVE_BENEATH refuses), the path is
// walked component by component instead, each directory opened without following links and
// each link read and followed by hand within the root.
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "Internal.h"
#include "dos/DosState.h"

namespace pc::dosl {

HostFd::~HostFd() {
    if (fd >= 0) close(fd);
}

DirHandle DirHandle::Own(int fd) {
    DirHandle h;
    if (fd >= 0) h.shared_ = new Shared{fd, 1};
    return h;
}

DirHandle::~DirHandle() {
    if (shared_ && --shared_->holders == 0) {
        close(shared_->fd);
        delete shared_;
    }
}

std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

namespace {

bool walkOnly = false;       // CALVO_RESOLVE=walk: as on a kernel without openat2
bool haveOpenat2 = true;     // false once the kernel said it has none
constexpr int MaxLinks = 40;  // links followed on one path, as the host allows

// The part of an absolute link target below the drive's root (false: it leads out).
bool BelowRoot(std::string_view target, const std::string& root, std::string_view& rest) {
    if (root != "/") {
        if (target.substr(0, root.size()) != root || (target.size() > root.size() && target[root.size()] != '/'))
            return false;
        target.remove_prefix(root.size());
    }
    rest = target;
    return true;
}

void PushComponents(std::vector<std::string>& todo, std::string_view path) {
    // Last component first: the stack gives them back in path order.
    std::size_t end = path.size();
    while (end > 0) {
        std::size_t slash = path.rfind('/', end - 1);
        std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
        if (end > begin) todo.emplace_back(path.substr(begin, end - begin));
        if (slash == std::string_view::npos) break;
        end = slash;
    }
}

// The walk: `rel` below the root open as rootfd, each directory opened with O_NOFOLLOW, each
// link read and its target walked in turn ("/..." from the root, only when it names a place
// below it); ".." never climbs above the root. A last component is followed unless flags
// hold O_NOFOLLOW. -1 with errno (ENOENT for a way out of the drive).
int Walk(int rootfd, const std::string& root, std::string_view rel, int flags, mode_t mode) {
    std::vector<int> dirs;  // opened below the root, the deepest last
    struct CloseAll {
        std::vector<int>& dirs;
        ~CloseAll() {
            for (int d : dirs) close(d);
        }
    } closeAll{dirs};
    auto here = [&] { return dirs.empty() ? rootfd : dirs.back(); };
    auto fail = [](int err) {
        errno = err;
        return -1;
    };
    const bool followLast = !(flags & O_NOFOLLOW);
    std::vector<std::string> todo;
    PushComponents(todo, rel);
    int links = 0;
    char target[PATH_MAX];
    while (!todo.empty()) {
        std::string c = std::move(todo.back());
        todo.pop_back();
        if (c == ".") continue;
        if (c == "..") {
            if (dirs.empty()) return fail(ENOENT);  // above the drive's root
            close(dirs.back());
            dirs.pop_back();
            continue;
        }
        const bool last = todo.empty();
        if (!last || followLast) {
            ssize_t n = readlinkat(here(), c.c_str(), target, sizeof target);
            if (n >= 0) {
                if (++links > MaxLinks) return fail(ELOOP);
                std::string_view to(target, static_cast<std::size_t>(n));
                if (!to.empty() && to[0] == '/') {
                    if (!BelowRoot(to, root, to)) return fail(ENOENT);
                    for (int d : dirs) close(d);
                    dirs.clear();
                }
                PushComponents(todo, to);
                if (todo.empty() && last) break;  // a link to the root itself
                continue;
            }
            if (errno != EINVAL && !(errno == ENOENT && last)) return -1;
        }
        if (!last) {
            int d = openat(here(), c.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (d < 0) return -1;
            dirs.push_back(d);
            continue;
        }
        int fd = openat(here(), c.c_str(), flags | O_NOFOLLOW, mode);
        if (fd < 0 && errno == ELOOP && followLast && ++links <= MaxLinks) {
            todo.push_back(std::move(c));  // made a link since it was read: read it again
            continue;
        }
        if (fd >= 0 && followLast && (flags & O_PATH)) {
            struct stat st;
            if (fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
                close(fd);
                if (++links > MaxLinks) return fail(ELOOP);
                todo.push_back(std::move(c));
                continue;
            }
        }
        return fd;
    }
    // The path ended at a directory ("..", ".", a link to a directory above).
    return openat(here(), ".", flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW), mode);
}

// The descriptors kept between layer calls: the directories of the last calls (a batch on
// one directory, or a copy from one into another, opens each once). One stays valid while
// the path to it is known to lead to it: every directory from the drive's root down to it
// was watched when the path was resolved, and no watched listing left the cache since (a
// move or removal of any of them, or a link swapped in, is told of and drops the listings
// below).
struct KeptFd {
    std::string path;
    DirHandle handle;
    std::uint64_t since = 0;  // ListingDepartures() when the path was known to lead to it
};
constexpr std::size_t MaxKept = 4;
std::vector<KeptFd>& Kept() {
    static auto* kept = new std::vector<KeptFd>;  // never destroyed: exit procedures use it
    return *kept;
}

DirHandle KeptHandle(const std::string& hostDir) {
    auto& kept = Kept();
    const std::uint64_t now = ListingDepartures();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].since != now) {
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i--));
            continue;
        }
        if (kept[i].path == hostDir) return kept[i].handle;
    }
    return {};
}

// Keeps a directory whose path was known to lead to it when the count of departures was
// `since` (a later count makes it useless at once).
void Keep(const std::string& hostDir, const DirHandle& h, std::uint64_t since) {
    auto& kept = Kept();
    if (kept.size() >= MaxKept) kept.erase(kept.begin());
    kept.push_back(KeptFd{hostDir, h, since});
}

// The drive's root, opened by its path: the directory the user mapped.
int OpenRoot(int d) { return open(drives[d].root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }

}  // namespace

void ResolveByWalkOnly(bool on) { walkOnly = on; }

void ReleaseKeptDirectories() { Kept().clear(); }

int OpenBeneath(int d, const std::string& hostPath, int flags, mode_t mode) {
    const std::string& root = drives[d].root;
    std::string_view rel = hostPath;
    if (root.empty() || !BelowRoot(rel, root, rel)) {
        errno = ENOENT;
        return -1;
    }
    while (!rel.empty() && rel[0] == '/') rel.remove_prefix(1);
    if (rel.empty()) return open(root.c_str(), flags | O_CLOEXEC, mode);
    DirHandle rootHandle = KeptHandle(root);
    if (!rootHandle) {
        rootHandle = DirHandle::Own(OpenRoot(d));
        if (!rootHandle) return -1;
        const Listing* rootListing = CachedListing(root);
        if (rootListing && rootListing->watch >= 0) Keep(root, rootHandle, ListingDepartures());
    }
    const int rootfd = rootHandle.fd();
    const std::string relPath(rel);
    if (haveOpenat2 && !walkOnly) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
        how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        for (int tries = 0; tries < 8; ++tries) {
            int fd = static_cast<int>(syscall(SYS_openat2, rootfd, relPath.c_str(), &how, sizeof how));
            if (fd >= 0) return fd;
            if (errno != EAGAIN) break;  // EAGAIN: a rename raced with a ".." on the way
        }
        if (errno == ENOSYS) haveOpenat2 = false;
        // EXDEV: an absolute link on the way, which only the walk can tell inside from out.
        if (errno != ENOSYS && errno != EXDEV && errno != EAGAIN) return -1;
    }
    return Walk(rootfd, root, relPath, flags | O_CLOEXEC, mode);
}  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks): the kept list holds the handle's count

DirHandle OpenDirBeneath(int d, const std::string& hostDir, bool watched, std::uint64_t resolvedAt) {
    if (DirHandle h = KeptHandle(hostDir)) return h;
    int fd = hostDir == drives[d].root ? OpenRoot(d) : OpenBeneath(d, hostDir, O_PATH | O_DIRECTORY);
    DirHandle h = DirHandle::Own(fd);
    if (!h) return h;
    if (watched) Keep(hostDir, h, resolvedAt);
    return h;
}

int DirFd(Target& t) {
    if (!t.dir) {
        t.dir = OpenDirBeneath(t.drive, t.hostDir, t.watched, t.resolvedAt);
        if (!t.dir) return -1;
    }
    return t.dir.fd();
}

int OpenEntry(Target& t, int flags, mode_t mode) {
    if (t.isRoot) return OpenBeneath(t.drive, t.hostPath, flags, mode);
    int dirfd = DirFd(t);
    if (dirfd < 0) return -1;
    const std::string& name = t.hostName;
    // A link the listing showed (one that stays on the drive) is followed beneath the root;
    // anything else is the entry itself, never a link put in its place since.
    if (t.entry && t.entry->dirType == DT_LNK && !(flags & O_NOFOLLOW))
        return OpenBeneath(t.drive, t.hostPath, flags, mode);
    int fd = openat(dirfd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 && (flags & O_PATH) && !(flags & O_NOFOLLOW)) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
            close(fd);
            return OpenBeneath(t.drive, t.hostPath, flags, mode);
        }
    }
    if (fd < 0 && errno == ELOOP && t.entry && !(flags & O_NOFOLLOW))
        return OpenBeneath(t.drive, t.hostPath, flags, mode);
    return fd;
}

int StatEntry(Target& t, struct stat& st) {
    if (!t.isRoot) {
        int dirfd = DirFd(t);
        if (dirfd < 0) return -1;
        const std::string& name = t.hostName;
        if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
        if (!S_ISLNK(st.st_mode)) return 0;
    }
    HostFd fd(OpenBeneath(t.drive, t.hostPath, O_PATH));
    if (fd.fd < 0) return -1;
    return fstat(fd.fd, &st);
}

}  // namespace pc::dosl

void pc::detail::ReleaseDirectories() { pc::dosl::ReleaseKeptDirectories(); }
