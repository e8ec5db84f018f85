// The 8.3 names of a directory: for any set of host names every entry gets exactly one DOS
// name, a valid upper-case 8.3 name of allowed characters, unique in the directory; a valid
// name keeps itself; and a name remembered in the run is kept when the directory changes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "dos/DosNames.h"

using namespace pc::names;

namespace {

// One host name a line; names a host cannot hold (empty, ".", "..", with '/' or NUL) are
// left out, as a listing never shows them.
std::vector<std::string> HostNames(const std::string& text) {
    std::set<std::string> names;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string name = text.substr(pos, end - pos);
        pos = end + 1;
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
            name.find('\0') != std::string::npos)
            continue;
        names.insert(name);
    }
    return {names.begin(), names.end()};  // ascending byte order, as a listing sorts them
}

void CheckNames(const std::vector<std::string>& hosts, const std::vector<std::string>& dos) {
    if (dos.size() != hosts.size()) std::abort();
    std::set<std::string> seen;
    for (std::size_t i = 0; i < dos.size(); ++i) {
        const std::string& d = dos[i];
        if (d.empty() || ValidDosName(HostForm(d)) != d) std::abort();  // a valid, upper-case 8.3 name
        for (char c : d)
            if (c != '.' && !IsDosNameChar(c)) std::abort();
        if (!seen.insert(d).second) std::abort();  // one entry per name
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> hosts =
        HostNames(std::string(reinterpret_cast<const char*>(data), size));
    const std::vector<std::string> dos = AssignDosNames(hosts);
    CheckNames(hosts, dos);

    // A valid name is its own DOS name, the first of its case variants.
    std::set<std::string> validTaken;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        std::string valid = ValidDosName(hosts[i]);
        if (!valid.empty() && validTaken.insert(valid).second && dos[i] != valid) std::abort();
    }

    // The run remembers the names; with every second entry gone, the others keep theirs and
    // no gone entry's name is given to another.
    DirNames memory;
    std::vector<std::string_view> view(hosts.begin(), hosts.end());
    std::vector<std::size_t> fresh;
    const std::vector<std::string> first = AssignDosNames(view, memory, fresh);
    if (first != dos) std::abort();  // nothing remembered: the same names
    for (std::size_t i : fresh) memory.Remember(hosts[i], first[i]);
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < hosts.size(); i += 2) kept.push_back(hosts[i]);
    kept.push_back("zz-new-entry-with-a-long-name.dwg");  // sorts after every printable name
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    std::vector<std::string_view> keptView(kept.begin(), kept.end());
    fresh.clear();
    const std::vector<std::string> again = AssignDosNames(keptView, memory, fresh);
    CheckNames(kept, again);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const std::string* had = memory.byHost.Find(kept[i]);
        if (had && again[i] != *had) std::abort();
        if (!had) {
            const std::string valid = ValidDosName(kept[i]);
            if (again[i] != valid && memory.given.Find(again[i])) std::abort();
        }
    }
    return 0;
}
