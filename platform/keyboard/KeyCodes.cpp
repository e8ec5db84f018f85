/*
 * Turns characters, Alt and Ctrl combinations and key names into BIOS buffer entries, and parses
 * key scripts into tokens that carry them. ScanOfChar finds a character in the US layout rows; the
 * functions that build character, Alt and Ctrl entries take their scan codes from it.
 * ParseKeyScript passes plain text to CharEntry and bracketed names to NamedKey, which tries its
 * table before the F, Alt and Ctrl patterns. The tables are constant and no state is kept between
 * calls.
 */
#include "keyboard/KeyCodes.h"

#include <cctype>
#include <cstring>

#include "machine/Cp437.h"

namespace pc::keys {
namespace {

// US layout: the scan code of each key, unshifted and shifted characters alike.
struct ScanRow {
    const char* plain;
    const char* shifted;
    // Scan code of the leftmost key; each further position adds one, so both strings must stay
    // aligned. 'e' and 'E' stand at index 2 of their row: 16 + 2 = 18.
    std::uint8_t first;
};
constexpr ScanRow Rows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 2},
    {"qwertyuiop[]", "QWERTYUIOP{}", 16},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
};

// The casts below keep tolower defined for bytes above 127 where char is signed.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

struct Named {
    const char* name;
    std::uint16_t entry;
};
// F11 and F12 are listed because their codes 133 and 134 do not follow F10's 68. "lt" is needed
// because '<' opens a name in a script; 51 is the comma key.
constexpr Named Names[] = {
    {"Enter", Entry(13, scan::Enter)}, {"Esc", Entry(27, scan::Esc)},
    {"Tab", Entry(9, scan::Tab)},      {"BS", Entry(8, scan::Backspace)},
    {"Space", Entry(' ', scan::Space)}, {"lt", Entry('<', 51)},
    {"Up", Extended(scan::Up)},        {"Down", Extended(scan::Down)},
    {"Left", Extended(scan::Left)},    {"Right", Extended(scan::Right)},
    {"Home", Extended(scan::Home)},    {"End", Extended(scan::End)},
    {"PgUp", Extended(scan::PgUp)},    {"PgDn", Extended(scan::PgDn)},
    {"Ins", Extended(scan::Ins)},      {"Del", Extended(scan::Del)},
    {"F11", Extended(scan::F11)},      {"F12", Extended(scan::F12)},
    {"Shift-Tab", Extended(scan::Tab)}, {"Ctrl-Break", Entry(0, 0)},
};

// The return value alone tells whether the name is known: Ctrl-Break succeeds with entry 0, while
// a refused Alt or Ctrl name also leaves 0 there.
bool NamedKey(std::string_view name, std::uint16_t& entry) {
    for (const auto& n : Names)
        if (EqualNoCase(name, n.name)) {
            entry = n.entry;
            return true;
        }
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        // At most two digits: a longer number is no key (and must not wrap round to one).
        std::string_view num = name.substr(1);
        if (num.size() > 2) return false;
        int n = 0;
        for (char c : num) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
            n = n * 10 + (c - '0');
        }
        // F1 to F10 have consecutive scan codes, so F10 gives 59 + 10 - 1 = 68. F0 and F13 upward
        // are refused.
        if (n >= 1 && n <= 10) {
            entry = Extended(static_cast<std::uint8_t>(scan::F1 + n - 1));
            return true;
        }
        return false;
    }
    if (name.size() == 5 && (EqualNoCase(name.substr(0, 4), "Alt-"))) {
        entry = AltEntry(static_cast<unsigned char>(name[4]));
        return entry != 0;
    }
    if (name.size() == 6 && EqualNoCase(name.substr(0, 5), "Ctrl-")) {
        entry = CtrlEntry(static_cast<unsigned char>(name[5]));
        return entry != 0;
    }
    return false;
}

}  // namespace

std::uint8_t ScanOfChar(unsigned char c) {
    switch (c) {
        case ' ': return scan::Space;
        case 13: return scan::Enter;
        case 27: return scan::Esc;
        case 8: return scan::Backspace;
        case 9: return scan::Tab;
        default: break;
    }
    for (const auto& r : Rows) {
        // strchr also finds the terminating zero. Without the test of c, character 0 would match
        // at index 12 of the first row and give 2 + 12 = 14, the code of Backspace.
        if (const char* p = std::strchr(r.plain, c); p && c) return r.first + (p - r.plain);
        if (const char* p = std::strchr(r.shifted, c); p && c) return r.first + (p - r.shifted);
    }
    return 0;
}

std::uint16_t CharEntry(unsigned char c) {
    // Code 3 becomes 'a' + 3 - 1 = 'c' and gets scan code 46. Codes 8, 9 and 13 have keys of their
    // own; through CtrlEntry, 8 would carry the H key's 35 in place of 14.
    if (c >= 1 && c <= 26 && c != 8 && c != 9 && c != 13) return CtrlEntry('a' + c - 1);
    return Entry(c, ScanOfChar(c));
}

std::uint16_t AltEntry(unsigned char c) {
    if (std::isalpha(c)) return Extended(ScanOfChar(static_cast<unsigned char>(std::tolower(c))));
    // The digit row uses separate Alt codes, not its scan codes: '9' gives 120 + 8 = 128, and 0, -
    // and = continue from there.
    if (c >= '1' && c <= '9') return Extended(static_cast<std::uint8_t>(120 + c - '1'));
    if (c == '0') return Extended(129);
    if (c == '-') return Extended(130);
    if (c == '=') return Extended(131);
    return 0;
}

std::uint16_t CtrlEntry(unsigned char letter) {
    if (!std::isalpha(letter)) return 0;
    unsigned char lower = static_cast<unsigned char>(std::tolower(letter));
    // Case makes no difference: 'Q' and 'q' both give character 17 with scan code 16.
    return Entry(static_cast<std::uint8_t>(lower - 'a' + 1), ScanOfChar(lower));
}

// On failure tokens keeps what was read before the offending text; error is written only then.
bool ParseKeyScript(std::string_view text, std::vector<ScriptToken>& tokens, std::string& error) {
    tokens.clear();
    std::string bytes(text);
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == '\n' || b == '\r') {
            ++i;
            continue;
        }
        if (b == '<') {
            std::size_t close = bytes.find('>', i + 1);
            if (close == std::string::npos) {
                error = "key script: '<' without '>' at offset " + std::to_string(i) +
                        " (write <lt> for the character)";
                return false;
            }
            std::string_view name(bytes.data() + i + 1, close - i - 1);
            ScriptToken t;
            if (EqualNoCase(name, "idle")) {
                // Idle and Snap tokens keep entry 0, which a Ctrl-Break key has too, so kind must
                // be checked before entry.
                t.kind = ScriptToken::Idle;
            } else if (name.size() > 5 && EqualNoCase(name.substr(0, 5), "snap ")) {
                t.kind = ScriptToken::Snap;
                t.name = std::string(name.substr(5));
                // At most 59 characters. An empty "<snap >" does not get here: it falls through to
                // NamedKey and is reported as an unknown key.
                bool ok = !t.name.empty() && t.name.size() < 60;
                for (char c : t.name)
                    ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
                                c == '-' || c == '.');
                // Testing ok first means name[0] is read only from a non-empty name. Dots are
                // allowed after the first character.
                if (!ok || t.name[0] == '.') {
                    error = "key script: bad snapshot name <" + std::string(name) + ">";
                    return false;
                }
            } else if (!NamedKey(name, t.entry)) {
                error = "key script: unknown key <" + std::string(name) + "> at offset " +
                        std::to_string(i);
                return false;
            }
            tokens.push_back(std::move(t));
            i = close + 1;
            continue;
        }
        // Decoding moves i past the character, so its start is kept for the message.
        std::size_t at = i;
        long cp = cp437::DecodeUtf8(bytes, i);
        // ASCII, control characters included, stands for itself; only higher code points are
        // looked up in the PC set.
        int code = cp < 0 ? -1 : (cp < 0x80 ? static_cast<int>(cp) : cp437::CodeOf(static_cast<char32_t>(cp)));
        if (code < 0) {
            error = "key script: character at offset " + std::to_string(at) +
                    " has no PC code";
            return false;
        }
        ScriptToken t;
        // A '>' outside a name arrives here as an ordinary character: 62 with scan code 52. A
        // character found in no layout row gets scan code 0.
        t.entry = CharEntry(static_cast<unsigned char>(code));
        tokens.push_back(std::move(t));
    }
    return true;
}

}  // namespace pc::keys
