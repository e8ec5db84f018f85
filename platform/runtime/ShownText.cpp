// Outside text in the one-line messages of the layer and the run time.
#include <string>
#include <string_view>

#include "Internal.h"

namespace pc::detail {
namespace {

// The length of the UTF-8 sequence of a printable character that starts text[at], or 0 for a
// byte that is shown escaped: a control byte (C0, DEL, and the C1 controls, which some
// terminals obey in either form), or a byte of no valid sequence.
std::size_t PrintableLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b = byte(at);
    if (b < 0x80) return b >= 0x20 && b != 0x7F ? 1 : 0;
    const std::size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (length == 0 || b > 0xF4 || at + length > text.size()) return 0;
    char32_t code = b & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return code <= 0x9F ? 0 : length;
}

}  // namespace

std::string ShownText(std::string_view text, std::size_t most) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string shown;
    std::size_t characters = 0;  // as shown: an escaped byte is four
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = PrintableLength(text, at);
        characters += n ? 1 : 4;
        if (characters > most) return shown + "...";
        if (n) {
            shown.append(text.substr(at, n));
            at += n;
        } else {
            const auto b = static_cast<unsigned char>(text[at++]);
            shown.append({'\\', 'x', Hex[b >> 4], Hex[b & 15]});
        }
    }
    return shown;
}

}  // namespace pc::detail
