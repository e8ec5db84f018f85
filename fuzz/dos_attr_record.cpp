// A directory's attribute record as the disk holds it (user.calvo.attrs, which anyone who owns
// the directory can write): any value reads without a fault; a record that is taken dates from
// no later than now, and what it names is what the layer writes again and reads back.
#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos/Dos.h"
#include "dos/DosState.h"

using namespace pc::dosl;

namespace {
int Directory(const char* tag) {
    std::string path = "/tmp/calvo-fuzz-record-" + std::to_string(getpid()) + tag;
    mkdir(path.c_str(), 0700);
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int given = Directory("-given");
    static const int again = Directory("-again");
    if (given < 0 || again < 0) std::abort();
    if (fsetxattr(given, "user.calvo.attrs", data, size, 0) != 0) return 0;  // too large for the disk
    AttributeRecord r = ReadAttributeRecord(given);
    if (!r.present) return 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (r.made.tv_sec > now.tv_sec || r.made.tv_nsec < 0 || r.made.tv_nsec >= 1'000'000'000) std::abort();

    std::vector<Entry> files;
    for (const auto& [ino, attr] : r.notable) {
        Entry& e = files.emplace_back();
        e.host = "f";
        e.dirType = DT_REG;
        e.attrIno = ino;
        e.storedAttr = attr;
    }
    Listing l;
    l.entries.Assign(std::move(files));
    AttributeRecord written;
    if (!WriteAttributeRecord(again, r.made, l, written)) return 0;  // too many to name
    AttributeRecord back = ReadAttributeRecord(again);
    if (!back.present || back.made.tv_sec != r.made.tv_sec || back.made.tv_nsec != r.made.tv_nsec) std::abort();
    for (const auto& [ino, attr] : r.notable) {
        auto it = back.notable.find(ino);
        bool named = it != back.notable.end();
        // archive alone is what a file without a stored attribute shows: left out
        if (named != (attr != pc::Archive) || (named && it->second != attr)) std::abort();
    }
    if (back.notable != written.notable) std::abort();
    return 0;
}
