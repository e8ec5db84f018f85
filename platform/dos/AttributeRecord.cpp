// The attribute record of a large directory: what a full search found of its files' stored
// attributes, kept in the directory's own extended attribute user.calvo.attrs, so that the
// next program to list it reads one attribute instead of one per file.
//
// A record made by a search that began at time T says: every regular file of the directory
// (not a link, no leading dot) whose change time lies before T stores the attribute the
// record gives for its inode, or none. That stays true whatever happens later, as every way
// to change a file's stored attribute, to put a file into the directory (create, rename,
// link) or to reuse its inode gives the file a change time of the moment it happens, and
// nobody can set a change time. A file changed since T is read on its own; a record that
// no longer saves enough is made again by the next full search.
//
// Value: "1 SECONDS.NANOSECONDS" and, for each file whose attribute is not what a file
// without one shows (archive alone), " INODE=HEX".
#include <dirent.h>
#include <sys/xattr.h>
#include <time.h>

#include <charconv>
#include <cstdio>

#include "dos/Dos.h"
#include "dos/DosState.h"

namespace pc::dosl {

namespace {
constexpr const char* RecordName = "user.calvo.attrs";
constexpr std::size_t RecordRoom = 3500;  // within one file-system block beside other attributes

// A file's attribute that a record has to name: anything but "none" or archive alone.
bool Notable(int stored) { return stored >= 0 && stored != Archive; }
}  // namespace

bool RecordCovers(const Entry& e) { return e.kind == Kind::File && e.dirType == DT_REG && e.host[0] != '.'; }

AttributeRecord ReadAttributeRecord(int dirfd) {
    AttributeRecord r;
    char buf[RecordRoom + 1];
    ssize_t n = fgetxattr(dirfd, RecordName, buf, RecordRoom);
    if (n <= 2 || buf[0] != '1' || buf[1] != ' ') return r;
    const char* p = buf + 2;
    const char* end = buf + n;
    long long sec = 0, nsec = 0;
    auto [q, e1] = std::from_chars(p, end, sec);
    // Seconds beyond 2242 would not fit the nanoseconds the stamps are compared in.
    if (e1 != std::errc() || sec < 0 || sec > (1LL << 33) || q == end || *q != '.') return r;
    auto [q2, e2] = std::from_chars(q + 1, end, nsec);
    if (e2 != std::errc() || nsec < 0 || nsec >= 1'000'000'000) return r;
    std::unordered_map<ino_t, std::uint8_t> notable;
    for (p = q2; p != end;) {
        unsigned long long ino = 0;
        unsigned attr = 0;
        if (*p != ' ') return r;
        auto [a, ea] = std::from_chars(p + 1, end, ino);
        if (ea != std::errc() || a == end || *a != '=') return r;
        auto [b, eb] = std::from_chars(a + 1, end, attr, 16);
        if (eb != std::errc() || attr > 0xFF) return r;
        notable[static_cast<ino_t>(ino)] = static_cast<std::uint8_t>(attr);
        p = b;
    }
    r.made = timespec{static_cast<time_t>(sec), static_cast<long>(nsec)};
    // A clock set back before the record could stamp a later change as older: not trusted.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (Nanoseconds(now) < Nanoseconds(r.made)) return r;
    r.notable = std::move(notable);
    r.present = true;
    return r;
}

bool AttributeRecord::Answers(const timespec& ctime, ino_t ino, int& stored) const {
    if (!present || Nanoseconds(ctime) + 2 * TimeStampSlack >= Nanoseconds(made)) return false;
    auto it = notable.find(ino);
    stored = it == notable.end() ? -1 : it->second;
    return true;
}

bool WriteAttributeRecord(int dirfd, const timespec& searchStart, const Listing& l, AttributeRecord& written) {
    char head[48];
    int len = std::snprintf(head, sizeof head, "1 %lld.%09ld", static_cast<long long>(searchStart.tv_sec),
                            searchStart.tv_nsec);
    std::string value(head, static_cast<std::size_t>(len));
    AttributeRecord r;
    for (const Entry& e : l.entries) {
        if (!RecordCovers(e) || !Notable(e.storedAttr)) continue;
        r.notable[e.attrIno] = static_cast<std::uint8_t>(e.storedAttr);
        char item[40];
        int n = std::snprintf(item, sizeof item, " %llu=%x", static_cast<unsigned long long>(e.attrIno),
                              static_cast<unsigned>(e.storedAttr));
        value.append(item, static_cast<std::size_t>(n));
        if (value.size() > RecordRoom) return false;  // too many to name: files are read one by one
    }
    if (fsetxattr(dirfd, RecordName, value.data(), value.size(), 0) != 0) return false;
    r.present = true;
    r.made = searchStart;
    written = std::move(r);
    return true;
}

}  // namespace pc::dosl
