// The terminal key decoder: any bytes decode without a fault, and the keys do not depend on
// how the terminal's reads cut the bytes (the same bytes in two reads give the same keys).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "keyboard/KeyCodes.h"
#include "keyboard/KeyDecoder.h"

using namespace pc::keys;

namespace {

// Sequences a terminal description may name, as the terminal presenter adds them.
void AddDescribed(KeyDecoder& d) {
    d.AddSequence("\x1bOH", Extended(scan::Home));
    d.AddSequence("\x1bOF", Extended(scan::End));
    d.AddSequence("\x1b[2~", Extended(scan::Ins));
    d.AddSequence("\x1b[[A", Extended(scan::F1));
    d.AddSequence("\x1b[Z", Extended(scan::Tab));
}

std::vector<std::uint16_t> Decode(const std::string& bytes, std::size_t cut) {
    KeyDecoder d;
    AddDescribed(d);
    std::vector<std::uint16_t> out;
    d.Feed(std::string_view(bytes).substr(0, cut), out);
    d.Feed(std::string_view(bytes).substr(cut), out);
    d.Timeout(out);
    if (d.Pending()) std::abort();  // a timeout takes every waiting byte
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t cut = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
    if (Decode(bytes, cut) != Decode(bytes, bytes.size())) std::abort();
    return 0;
}
