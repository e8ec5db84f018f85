// DOS path components and wildcard masks: any mask and name compare without a fault; a DOS
// name matches itself, "*.*" and "????????.???"; "*" alone matches exactly the names without
// an extension.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dos/DosNames.h"

using namespace pc::names;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = text.find('\n');
    const std::string mask = text.substr(0, cut);
    const std::string name = cut == std::string::npos ? text : text.substr(cut + 1);

    std::string canonicalMask;
    if (CanonicalComponent(mask, true, canonicalMask)) {
        MatchMask(canonicalMask, name);
        HasWildcards(canonicalMask);
    }
    MatchMask(mask, name);
    MatchPadded(PadMask(mask), PadName(name));

    std::string dos;
    if (!CanonicalComponent(name, false, dos) || dos == "." || dos == "..") return 0;
    if (HasWildcards(dos)) std::abort();  // a name without wildcards stays without
    if (!MatchMask(dos, dos)) std::abort();
    if (!MatchMask("*.*", dos) || !MatchMask("????????.???", dos)) std::abort();
    if (MatchMask("*", dos) != (dos.find('.') == std::string::npos)) std::abort();
    std::string again;
    if (!CanonicalComponent(dos, false, again) || again != dos) std::abort();  // canonical once
    return 0;
}
