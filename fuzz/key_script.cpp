// The key-script parser (CALVO_KEYS): any text either parses or gives a message, and a script
// that parses holds only keys a PC keyboard can type; an <Fn> is accepted only for F1-F12.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "keyboard/KeyCodes.h"

using namespace pc::keys;

namespace {

std::set<std::uint16_t> TypeableEntries() {
    std::set<std::uint16_t> keys;
    for (int c = 0; c < 256; ++c) {
        keys.insert(CharEntry(static_cast<unsigned char>(c)));
        if (std::uint16_t e = AltEntry(static_cast<unsigned char>(c))) keys.insert(e);
        if (std::uint16_t e = CtrlEntry(static_cast<unsigned char>(c))) keys.insert(e);
    }
    for (std::uint8_t s : {scan::Up, scan::Down, scan::Left, scan::Right, scan::Home, scan::End,
                           scan::PgUp, scan::PgDn, scan::Ins, scan::Del, scan::F11, scan::F12, scan::Tab})
        keys.insert(Extended(s));
    for (int f = scan::F1; f <= scan::F10; ++f) keys.insert(Extended(static_cast<std::uint8_t>(f)));
    keys.insert(Entry(13, scan::Enter));
    keys.insert(Entry(27, scan::Esc));
    keys.insert(Entry(9, scan::Tab));
    keys.insert(Entry(8, scan::Backspace));
    keys.insert(Entry('<', 51));
    keys.insert(Entry(0, 0));  // Ctrl-Break
    return keys;
}

// For an ASCII script that parsed: every <F digits> names F1 to F12.
bool FunctionKeysInRange(const std::string& text) {
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string::npos) {
        std::size_t close = text.find('>', i + 1);
        std::string name = text.substr(i + 1, close - i - 1);
        i = close + 1;
        if (name.size() < 2 || (name[0] != 'F' && name[0] != 'f')) continue;
        std::string digits = name.substr(1);
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        std::size_t first = digits.find_first_not_of('0');
        if (first == std::string::npos || digits.size() - first > 2) return false;
        int n = std::stoi(digits.substr(first));
        if (n < 1 || n > 12) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::set<std::uint16_t> typeable = TypeableEntries();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptToken> tokens;
    std::string error;
    if (!ParseKeyScript(text, tokens, error)) {
        if (error.empty()) std::abort();  // a rejected script always says why
        return 0;
    }
    for (const ScriptToken& t : tokens) {
        if (t.kind == ScriptToken::Key && !typeable.count(t.entry)) std::abort();
        if (t.kind == ScriptToken::Snap && (t.name.empty() || t.name.find('/') != std::string::npos))
            std::abort();
    }
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    if (ascii && !FunctionKeysInRange(text)) std::abort();
    return 0;
}
