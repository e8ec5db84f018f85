// The drive table: which drives are ready, the room left on a full-after-N disk, the current
// drive and directory as DOS reports them, free space. (The table is set up from the
// settings in DriveTable.cpp.)
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "dos/Dos.h"
#include "dos/DosState.h"

namespace pc::dosl {

Drive drives[26];
int currentDrive = 2;
bool inheritedState = false;

namespace {

bool IsDir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string CanonicalHostPath(const std::string& p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

int CheckDrive(int d) {
    if (d < 0 || d >= 26 || !drives[d].mapped) return 15;
    Drive& dr = drives[d];
    if (dr.notReady) return 152;
    if (!dr.root.empty() && IsDir(dr.root)) return 0;
    dr.root = CanonicalHostPath(dr.configured);
    struct stat st;
    if (dr.root.empty() || stat(dr.root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        dr.root.clear();
        return 152;
    }
    dr.rootDev = st.st_dev;
    dr.rootIno = st.st_ino;
    return 0;
}

bool FollowRoot(int d) {
    Drive& dr = drives[d];
    if (dr.root.empty()) return false;
    const std::uint64_t epoch = RootsEpoch();
    if (dr.rootWatchedAt == epoch || dr.rootFollowedAt == LayerCalls()) return true;
    // Watched before the look: a move after it is told of.
    const bool watched = dr.root == dr.configured && WatchAboveRoot(dr.root);
    // The canonical path again: a folder on the way may have become a link to the same place.
    const std::string canon = CanonicalHostPath(dr.configured);
    struct stat st;
    if (canon.empty() || stat(canon.c_str(), &st) != 0) return false;  // CheckDrive answers
    if (canon != dr.root || st.st_dev != dr.rootDev || st.st_ino != dr.rootIno) {
        const std::string old = dr.root;
        dr.root.clear();
        InvalidateTree(old);  // watched where the path led before
        if (CheckDrive(d) != 0) return false;
    }
    dr.rootFollowedAt = LayerCalls();
    dr.rootWatchedAt = watched && dr.root == dr.configured ? epoch : 0;
    return true;
}

std::int64_t WriteRoom(int d) {
    const Drive& dr = drives[d];
    if (dr.fullAfter < 0) return INT64_MAX;
    return std::max<std::int64_t>(0, dr.fullAfter - dr.written);
}

void CountWritten(int d, std::int64_t n) { drives[d].written += n; }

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

}  // namespace pc::dosl

namespace pc {

using namespace dosl;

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

namespace {
bool Vfs(int drive, struct statvfs& vs) {
    int d = drive == 0 ? currentDrive : drive - 1;
    // A drive that was ready answers through its directory; only when that fails is the
    // drive looked at again (it may have come back under its configured path).
    if (d >= 0 && d < 26 && drives[d].mapped && !drives[d].notReady && !drives[d].root.empty() &&
        statvfs(drives[d].root.c_str(), &vs) == 0)
        return true;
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
