// The listing cache: one read of a host directory gives every entry its DOS name (the names
// the run gave before stay with their entries); the result is kept while the directory is
// unchanged (same inode, modification and change time).
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unordered_map>

#include "dos/DosNames.h"
#include "dos/DosState.h"
#include "dos/Replace.h"

namespace pc::dosl {

namespace {

std::unordered_map<std::string, std::shared_ptr<const Listing>> cache;

bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// A time stamp within this distance of the read may hide a later change in the same clock tick.
bool Racy(const timespec& stamp, const timespec& readStart) {
    const long long slack = 30'000'000;  // 30 ms: coarser than any kernel's time-stamp tick
    long long s = stamp.tv_sec * 1'000'000'000LL + stamp.tv_nsec;
    long long r = readStart.tv_sec * 1'000'000'000LL + readStart.tv_nsec;
    return s + slack >= r;
}

bool Inside(const std::string& path, const std::string& root) {
    if (root == "/") return !path.empty() && path[0] == '/';
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

Kind KindOfLink(const std::string& full, const std::string& root) {
    char buf[PATH_MAX];
    if (!realpath(full.c_str(), buf)) return Kind::Blocked;  // dangling or a loop
    if (!Inside(buf, root)) return Kind::Blocked;            // leads out of the drive
    struct stat st;
    if (stat(buf, &st) != 0) return Kind::Blocked;
    if (S_ISDIR(st.st_mode)) return Kind::Dir;
    if (S_ISREG(st.st_mode)) return Kind::File;
    return Kind::Blocked;
}

// Attributes read for the entries of the previous listing stay valid for the same entries.
void CarryAttributes(Listing& l, const Listing& old) {
    auto o = old.entries.begin();
    for (Entry& e : l.entries) {
        while (o != old.entries.end() && o->host < e.host) ++o;
        if (o == old.entries.end()) break;
        if (o->host == e.host) {
            e.attrCtime = o->attrCtime;
            e.storedAttr = o->storedAttr;
        }
    }
}

std::shared_ptr<Listing> ReadListing(const std::string& hostDir, const struct stat& dst, int d) {
    timespec readStart{};
    clock_gettime(CLOCK_REALTIME, &readStart);
    DIR* dir = opendir(hostDir.c_str());
    if (!dir) return nullptr;
    auto l = std::make_shared<Listing>();
    errno = 0;
    while (dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        // A file being written to replace another is no entry of its own.
        if (IsReplacementName(n)) {
            if (!drives[d].readOnly) RemoveIfAbandoned(hostDir, n);
            continue;
        }
        Entry& en = l->entries.emplace_back();
        en.host = n;
        en.dirType = e->d_type;
    }
    int err = errno;
    closedir(dir);
    if (err != 0) {
        errno = err;
        return nullptr;
    }
    std::sort(l->entries.begin(), l->entries.end(), [](const Entry& a, const Entry& b) { return a.host < b.host; });
    const std::string& root = drives[d].root;
    std::string prefix = hostDir == "/" ? "/" : hostDir + "/";
    std::vector<std::string_view> named;
    std::vector<std::uint32_t> namedIndex;
    named.reserve(l->entries.size());
    namedIndex.reserve(l->entries.size());
    for (std::size_t i = 0; i < l->entries.size(); ++i) {
        Entry& en = l->entries[i];
        unsigned char t = en.dirType;
        if (t == DT_UNKNOWN) {
            struct stat st;
            if (lstat((prefix + en.host).c_str(), &st) != 0)
                t = DT_UNKNOWN;
            else if (S_ISDIR(st.st_mode))
                t = DT_DIR;
            else if (S_ISREG(st.st_mode))
                t = DT_REG;
            else if (S_ISLNK(st.st_mode))
                t = DT_LNK;
        }
        switch (t) {
        case DT_REG: en.kind = Kind::File; break;
        case DT_DIR: en.kind = Kind::Dir; break;
        case DT_LNK: en.kind = KindOfLink(prefix + en.host, root); break;
        default: en.kind = Kind::Blocked; break;  // devices, pipes, sockets are no DOS files
        }
        if (en.kind != Kind::Blocked) {
            named.push_back(en.host);
            namedIndex.push_back(static_cast<std::uint32_t>(i));
        }
    }
    std::vector<std::size_t> fresh;
    std::vector<std::string> dos = names::AssignDosNames(named, RememberedNames(hostDir), fresh);
    if (!fresh.empty()) {
        std::vector<std::pair<std::string_view, std::string_view>> given;
        given.reserve(fresh.size());
        for (std::size_t k : fresh) given.emplace_back(named[k], dos[k]);
        RememberNames(hostDir, given);
    }
    l->byDos.reserve(dos.size());
    for (std::size_t k = 0; k < dos.size(); ++k) {
        if (dos[k].empty()) {
            l->entries[namedIndex[k]].kind = Kind::Blocked;
            continue;
        }
        Entry& en = l->entries[namedIndex[k]];
        en.dos = std::move(dos[k]);
    }
    // The entries stay where they are from here on, so views of their names stay valid.
    for (std::size_t k = 0; k < dos.size(); ++k) {
        const Entry& en = l->entries[namedIndex[k]];
        if (!en.dos.empty()) l->byDos.emplace(en.dos, namedIndex[k]);
    }
    l->dev = dst.st_dev;
    l->ino = dst.st_ino;
    l->mtime = dst.st_mtim;
    l->ctime = dst.st_ctim;
    l->racy = Racy(dst.st_mtim, readStart) || Racy(dst.st_ctim, readStart);
    return l;
}

}  // namespace

const Entry* Listing::Find(std::string_view dosName) const {
    auto it = byDos.find(dosName);
    return it == byDos.end() ? nullptr : &entries[it->second];
}

const Entry* Listing::FindHost(std::string_view hostName) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), hostName,
                               [](const Entry& e, std::string_view n) { return e.host < n; });
    return (it != entries.end() && it->host == hostName && it->kind != Kind::Blocked) ? &*it : nullptr;
}

std::shared_ptr<const Listing> GetListing(const std::string& hostDir, int d) {
    struct stat st;
    if (stat(hostDir.c_str(), &st) != 0) return nullptr;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return nullptr;
    }
    auto it = cache.find(hostDir);
    if (it != cache.end()) {
        const Listing& l = *it->second;
        if (!l.racy && l.dev == st.st_dev && l.ino == st.st_ino && Same(l.mtime, st.st_mtim) &&
            Same(l.ctime, st.st_ctim))
            return it->second;
    }
    auto l = ReadListing(hostDir, st, d);
    if (!l) return nullptr;
    if (it != cache.end()) CarryAttributes(*l, *it->second);
    if (cache.size() > 512) cache.clear();
    cache[hostDir] = l;
    return l;
}

void Invalidate(const std::string& hostDir) { cache.erase(hostDir); }
void InvalidateAll() { cache.clear(); }

}  // namespace pc::dosl
