// The 8.3 name rules of the DOS layer: which host names are DOS names, the aliases of the
// others, DOS path components and wildcard masks. Pure functions, no host access.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/FlatMap.h"

namespace pc::names {

// A character that may stand in a DOS file name (letters of either case, digits,
// ! # $ % & ' ( ) - @ ^ _ ` { } ~, and the letters of the PC's character set above 7Fh:
// the accented Latin letters and the sharp s). DOS names are in that character set.
bool IsDosNameChar(char c);
// A character upper-cased as DOS upper-cases names: a-z, and the letters of the character set
// that have their capital in it (e to E with acute accent, u to U with diaeresis ...).
char DosUpper(char c);
// A DOS name as a host name: the letters of the character set above 7Fh in UTF-8.
std::string HostForm(std::string_view dosName);

// Whether a DOS name (with or without an extension, any case) names one of the character
// devices that the layer opens by name in any directory: NUL, and EMMXXXX0 while the
// expanded-memory manager is installed (SetEmsDevice).
bool IsDeviceName(std::string_view dosName);
void SetEmsDevice(bool installed);

// The DOS name of a host name that is already a valid 8.3 name (1-8 characters, optionally a
// dot and 1-3 characters, no leading dot, only DOS name characters, the letters of the
// character set as UTF-8) and no device name, upper-cased; "" when the host name needs an
// alias.
std::string ValidDosName(std::string_view host);

// One DOS name for each host name of a directory. `sorted` holds the host names in ascending
// byte order; the result is parallel to it. Valid names keep their upper-cased form (the first
// of several case variants wins); every other name gets NAME~N.EXT (blanks left out, the
// letters of the character set kept, "_" for any other character DOS does not allow),
// numbered in the order of the host names and never equal to another name of the directory.
// An entry that cannot be given a name (more than a million collisions) gets "".
std::vector<std::string> AssignDosNames(const std::vector<std::string_view>& sorted);
std::vector<std::string> AssignDosNames(const std::vector<std::string>& sorted);

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return static_cast<std::size_t>(dosl::HashName(s)); }
};

// What a run remembers of the names of one directory: the DOS name each host name was given
// (aliases, real host names that look like aliases, and the DOS names that copies and moves
// kept for the host names they took), and every such name given so far.
// A program may still hold a name after its entry is gone, so no name is ever given to a
// second entry of the directory within the run.
struct DirNames {
    dosl::FlatMap<std::string, std::string> byHost;
    dosl::FlatMap<std::string, bool> given;
    // Takes one (host name, DOS name) pair; false when the host name had a name already.
    bool Remember(std::string_view host, std::string_view dos);
};

// The same with what the run remembers of the directory: a host name remembered keeps its
// name; a valid 8.3 name is itself unless another entry holds it; every other name gets the
// smallest NAME~N.EXT for its basis that no entry holds and that the directory never gave,
// in ascending host-name order (with nothing remembered, exactly the names above). `fresh`
// receives the index of each name given now that the memory has to keep.
std::vector<std::string> AssignDosNames(const std::vector<std::string_view>& sorted, const DirNames& memory,
                                        std::vector<std::size_t>& fresh);

// Canonical form of one component of a DOS path as DOS reads it: upper-cased, the name cut at
// 8 and the extension at 3 characters. "." and ".." are returned as they are. Returns false
// for an empty component, more than one dot, or a character DOS does not allow (wildcards are
// allowed only when `wildcards` is set).
bool CanonicalComponent(std::string_view comp, bool wildcards, std::string& out);

// A search mask or a name as the 11 characters that DOS compares: name padded to 8, extension
// to 3; in a mask "*" fills the rest of its part with "?" and what follows it is ignored.
using Padded = std::array<char, 11>;
Padded PadMask(std::string_view mask);
Padded PadName(std::string_view dosName);
bool MatchPadded(const Padded& mask, const Padded& name);
// MatchMask("AB*X.D*", "ABCD.DWG") and so on.
bool MatchMask(std::string_view mask, std::string_view dosName);
bool HasWildcards(std::string_view s);

}  // namespace pc::names
