#include "keyboard/KeyDecoder.h"

#include <cctype>

#include "keyboard/KeyCodes.h"
#include "machine/Cp437.h"

namespace pc::keys {
namespace {

// "CSI n ~" keys.
std::uint16_t TildeKey(int n) {
    switch (n) {
        case 1: case 7: return Extended(scan::Home);
        case 2: return Extended(scan::Ins);
        case 3: return Extended(scan::Del);
        case 4: case 8: return Extended(scan::End);
        case 5: return Extended(scan::PgUp);
        case 6: return Extended(scan::PgDn);
        case 11: case 12: case 13: case 14: case 15:
            return Extended(static_cast<std::uint8_t>(scan::F1 + n - 11));
        case 17: case 18: case 19: case 20: case 21:
            return Extended(static_cast<std::uint8_t>(scan::F1 + 5 + n - 17));
        case 23: return Extended(scan::F11);
        case 24: return Extended(scan::F12);
        default: return 0;
    }
}

// Final letters of "CSI ... X" and "SS3 X".
std::uint16_t LetterKey(char c) {
    switch (c) {
        case 'A': return Extended(scan::Up);
        case 'B': return Extended(scan::Down);
        case 'C': return Extended(scan::Right);
        case 'D': return Extended(scan::Left);
        case 'H': return Extended(scan::Home);
        case 'F': return Extended(scan::End);
        case 'E': return 0;  // keypad 5
        case 'P': return Extended(scan::F1);
        case 'Q': return Extended(scan::F1 + 1);
        case 'R': return Extended(scan::F1 + 2);
        case 'S': return Extended(scan::F1 + 3);
        case 'Z': return Extended(scan::Tab);  // Shift-Tab
        default: return 0;
    }
}

// The second parameter of "CSI a ; b X" (b's first sub-parameter); 0 when there is none.
int ModifiersOf(const std::string& params) {
    std::size_t semi = params.find(';');
    if (semi == std::string::npos) return 0;
    int n = 0;
    for (std::size_t i = semi + 1; i < params.size() && std::isdigit(static_cast<unsigned char>(params[i])); ++i)
        if (n < 1000) n = n * 10 + (params[i] - '0');
    return n;
}

// "CSI code ; modifiers u": a key reported unambiguously (modifiers 1 + shift 1, alt 2,
// ctrl 4, ...; the lock keys' bits are left out). Keys without a PC code give 0.
std::uint16_t ReportedKey(long code, int modifiers) {
    int mods = modifiers > 0 ? (modifiers - 1) & 0x3F : 0;
    bool shift = mods & 1, alt = mods & 2, ctrl = mods & 4;
    switch (code) {
        case 27: return Entry(27, scan::Esc);
        case 13: return Entry(13, scan::Enter);
        case 9: return shift ? Extended(scan::Tab) : Entry(9, scan::Tab);
        case 127: case 8: return Entry(8, scan::Backspace);
        default: break;
    }
    if (code < 0x20 || code > 0x7E) {
        if (code < 0xA0 || code > 0xFFFF) return 0;  // the terminal's private codes: no PC key
        int pc = cp437::CodeOf(static_cast<char32_t>(code));
        return pc < 0 || alt || ctrl ? 0 : Entry(static_cast<std::uint8_t>(pc), 0);
    }
    auto c = static_cast<unsigned char>(code);
    if (alt) return AltEntry(c);
    if (ctrl) return CtrlEntry(c);
    if (shift && std::islower(c)) c = static_cast<unsigned char>(std::toupper(c));
    return CharEntry(c);
}

}  // namespace

void KeyDecoder::AddSequence(std::string sequence, std::uint16_t entry) {
    if (sequence.size() >= 2 && sequence[0] == '\x1b') extra_.emplace_back(std::move(sequence), entry);
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<std::uint16_t>& out) {
    pending_.append(bytes);
    while (!pending_.empty())
        if (DecodeOne(false, out) == Match::Incomplete) break;
}

void KeyDecoder::Timeout(std::vector<std::uint16_t>& out) {
    while (!pending_.empty()) DecodeOne(true, out);
}

KeyDecoder::Match KeyDecoder::DecodeOne(bool final, std::vector<std::uint16_t>& out) {
    auto b = static_cast<unsigned char>(pending_[0]);
    if (b == 0x1B) return DecodeEscape(final, out);
    if (b == 0x7F || b == 0x08) {
        out.push_back(Entry(8, scan::Backspace));
        pending_.erase(0, 1);
        return Match::Complete;
    }
    if (b == 0) {  // Ctrl-Space / Ctrl-@
        out.push_back(Entry(0, 3));
        pending_.erase(0, 1);
        return Match::Complete;
    }
    if (b < 0x80) {
        out.push_back(CharEntry(b));
        pending_.erase(0, 1);
        return Match::Complete;
    }
    // UTF-8: a character of the PC set, or a meta byte (Alt with the eighth bit).
    int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (len > 0 && static_cast<int>(pending_.size()) < len && !final) {
        bool prefixOk = true;
        for (std::size_t i = 1; i < pending_.size(); ++i)
            prefixOk = prefixOk && (static_cast<unsigned char>(pending_[i]) & 0xC0) == 0x80;
        if (prefixOk) return Match::Incomplete;
    }
    std::size_t pos = 0;
    long cp = cp437::DecodeUtf8(pending_, pos);
    if (cp >= 0) {
        int code = cp437::CodeOf(static_cast<char32_t>(cp));
        // A letter typed stays a letter, also one that the eighth bit of Alt would give:
        // xterm sends Alt as an ESC prefix once the presenter has turned on metaSendsEscape.
        // A character that the PC set lacks is dropped.
        if (code >= 0) out.push_back(Entry(static_cast<std::uint8_t>(code), 0));
        pending_.erase(0, pos);
        return Match::Complete;
    }
    if (std::uint16_t alt = AltEntry(b & 0x7F)) out.push_back(alt);
    pending_.erase(0, 1);
    return Match::Complete;
}

KeyDecoder::Match KeyDecoder::DecodeEscape(bool final, std::vector<std::uint16_t>& out) {
    const std::string& p = pending_;
    // Sequences named by the terminal's description come first.
    bool prefixOfExtra = false;
    for (const auto& [seq, entry] : extra_) {
        if (p.compare(0, seq.size(), seq) == 0) {
            out.push_back(entry);
            pending_.erase(0, seq.size());
            return Match::Complete;
        }
        if (seq.compare(0, p.size(), p) == 0) prefixOfExtra = true;
    }
    if (p.size() == 1) {
        if (!final) return Match::Incomplete;
        out.push_back(Entry(27, scan::Esc));
        pending_.erase(0, 1);
        return Match::Complete;
    }
    char second = p[1];
    if (second == '[') {
        // Linux console F1-F5: ESC [ [ A..E
        if (p.size() >= 3 && p[2] == '[') {
            if (p.size() < 4) {
                if (!final) return Match::Incomplete;
            } else if (p[3] >= 'A' && p[3] <= 'E') {
                out.push_back(Extended(static_cast<std::uint8_t>(scan::F1 + p[3] - 'A')));
                pending_.erase(0, 4);
                return Match::Complete;
            }
        } else {
            // CSI parameters, intermediates, final byte.
            std::size_t i = 2;
            while (i < p.size() && static_cast<unsigned char>(p[i]) >= 0x20 &&
                   static_cast<unsigned char>(p[i]) <= 0x3F)
                ++i;
            if (i < p.size() && static_cast<unsigned char>(p[i]) >= 0x40 &&
                static_cast<unsigned char>(p[i]) <= 0x7E) {
                char fin = p[i];
                std::string params = p.substr(2, i - 2);
                int first = 0;
                bool haveFirst = false;
                for (char c : params) {
                    if (c == ';' || c == ':') break;
                    if (std::isdigit(static_cast<unsigned char>(c)) && first < 0x200000) {
                        first = first * 10 + (c - '0');
                        haveFirst = true;
                    }
                }
                std::uint16_t key = 0;
                bool priv = !params.empty() && params[0] == '?';
                if (priv) {
                    // The terminal's answers, never keys.
                    if (fin == 'u') reportsAnswered_ = true;
                    if (fin == 'c') deviceAnswered_ = true;
                    // DECRPM "CSI ? 69 ; 1 $ y" (set) or "; 2 $ y" (reset): the mode exists.
                    if (fin == 'y' && (params == "?69;1$" || params == "?69;2$")) marginsAnswered_ = true;
                } else if (fin == 'u') {
                    key = haveFirst ? ReportedKey(first, ModifiersOf(params)) : 0;
                } else if (fin == '~') {
                    key = haveFirst ? TildeKey(first) : 0;
                } else if (params.empty() || params == "1" || params.rfind("1;", 0) == 0) {
                    key = LetterKey(fin);
                }
                if (key) out.push_back(key);
                pending_.erase(0, i + 1);  // unknown sequences (mouse, focus ...) vanish whole
                return Match::Complete;
            }
            if (i >= p.size() && !final) return Match::Incomplete;
            if (i < p.size() && !final) {
                // A byte that cannot belong to a CSI sequence: ESC [ was Alt-[.
            }
        }
    } else if (second == 'O') {
        if (p.size() < 3) {
            if (!final) return Match::Incomplete;
        } else {
            std::size_t i = 2;
            while (i < p.size() && std::isdigit(static_cast<unsigned char>(p[i]))) ++i;
            if (i >= p.size()) {
                if (!final) return Match::Incomplete;
            } else if (std::uint16_t key = LetterKey(p[i])) {
                out.push_back(key);
                pending_.erase(0, i + 1);
                return Match::Complete;
            }
        }
    }
    if (prefixOfExtra && !final) return Match::Incomplete;
    // ESC followed by a key: Alt with that key, or Esc and then the key.
    auto c = static_cast<unsigned char>(second);
    if (c != 0x1B) {
        if (std::uint16_t alt = AltEntry(c)) {
            out.push_back(alt);
            pending_.erase(0, 2);
            return Match::Complete;
        }
    }
    out.push_back(Entry(27, scan::Esc));
    pending_.erase(0, 1);
    return Match::Complete;
}

}  // namespace pc::keys
