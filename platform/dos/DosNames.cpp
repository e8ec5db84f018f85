#include "dos/DosNames.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

namespace pc::names {

namespace {

constexpr unsigned MaxAliasNumber = 999999;  // ~999999 leaves one character of the basis

// The letters of the PC's character set above 7Fh (the accented Latin letters and the sharp
// s): code, its Unicode character, and its capital in the set (the code itself where the set
// has none).
struct Cp437Letter {
    unsigned char code;
    char32_t unicode;
    unsigned char capital;
};
constexpr Cp437Letter Letters[] = {
    {0x80, 0xC7, 0x80}, {0x81, 0xFC, 0x9A}, {0x82, 0xE9, 0x90}, {0x83, 0xE2, 0x83}, {0x84, 0xE4, 0x8E},
    {0x85, 0xE0, 0x85}, {0x86, 0xE5, 0x8F}, {0x87, 0xE7, 0x80}, {0x88, 0xEA, 0x88}, {0x89, 0xEB, 0x89},
    {0x8A, 0xE8, 0x8A}, {0x8B, 0xEF, 0x8B}, {0x8C, 0xEE, 0x8C}, {0x8D, 0xEC, 0x8D}, {0x8E, 0xC4, 0x8E},
    {0x8F, 0xC5, 0x8F}, {0x90, 0xC9, 0x90}, {0x91, 0xE6, 0x92}, {0x92, 0xC6, 0x92}, {0x93, 0xF4, 0x93},
    {0x94, 0xF6, 0x99}, {0x95, 0xF2, 0x95}, {0x96, 0xFB, 0x96}, {0x97, 0xF9, 0x97}, {0x98, 0xFF, 0x98},
    {0x99, 0xD6, 0x99}, {0x9A, 0xDC, 0x9A}, {0xA0, 0xE1, 0xA0}, {0xA1, 0xED, 0xA1}, {0xA2, 0xF3, 0xA2},
    {0xA3, 0xFA, 0xA3}, {0xA4, 0xF1, 0xA5}, {0xA5, 0xD1, 0xA5}, {0xE1, 0xDF, 0xE1},
};

const Cp437Letter* LetterOfCode(unsigned char code) {
    for (const Cp437Letter& l : Letters)
        if (l.code == code) return &l;
    return nullptr;
}

// The letter of the character set that the UTF-8 sequence at s[i] stands for, upper-cased
// where the set has the capital (-1: none); i moves past the sequence (a lead byte and its
// continuation bytes).
int LetterAt(std::string_view s, std::size_t& i) {
    const std::size_t start = i++;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    // Every letter of the set lies in U+00C0..U+00FF, two bytes in UTF-8: C3 80..BF.
    if (i - start != 2 || static_cast<unsigned char>(s[start]) != 0xC3) return -1;
    const char32_t cp = 0xC0 + (static_cast<unsigned char>(s[start + 1]) & 0x3F);
    for (const Cp437Letter& l : Letters)
        if (l.unicode == cp) return l.capital;
    return -1;
}

// The basis of an alias: the host name's characters made DOS characters, blanks left out,
// the letters of the character set kept (upper-cased), "_" for each other character (or
// UTF-8 sequence) that DOS does not allow; dots are separators and dropped.
std::string AliasPart(std::string_view s, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < s.size() && out.size() < limit;) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '.' || c == ' ') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const int letter = LetterAt(s, i);
            out += letter < 0 ? '_' : static_cast<char>(letter);
            continue;
        }
        out += IsDosNameChar(static_cast<char>(c)) ? DosUpper(static_cast<char>(c)) : '_';
        ++i;
    }
    return out;
}

// BASE~N.EXT into buf, the basis shortened so that ~N fits in 8 characters.
std::string_view Candidate(char* buf, const std::string& base, const std::string& ext, unsigned n) {
    char tail[12] = {'~'};
    const int tl = static_cast<int>(std::to_chars(tail + 1, tail + sizeof tail, n).ptr - tail);
    std::size_t keep = std::min<std::size_t>(base.size(), 8 - std::min<std::size_t>(8, static_cast<std::size_t>(tl)));
    std::size_t len = 0;
    std::memcpy(buf, base.data(), keep);
    len += keep;
    std::memcpy(buf + len, tail, static_cast<std::size_t>(tl));
    len += static_cast<std::size_t>(tl);
    if (!ext.empty()) {
        buf[len++] = '.';
        std::memcpy(buf + len, ext.data(), ext.size());
        len += ext.size();
    }
    return std::string_view(buf, len);
}

}  // namespace

bool IsDosNameChar(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    if (static_cast<unsigned char>(c) >= 0x80) return LetterOfCode(static_cast<unsigned char>(c)) != nullptr;
    return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

char DosUpper(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (static_cast<unsigned char>(c) < 0x80) return c;
    const Cp437Letter* l = LetterOfCode(static_cast<unsigned char>(c));
    return l ? static_cast<char>(l->capital) : c;
}

std::string HostForm(std::string_view dosName) {
    std::string out;
    out.reserve(dosName.size() + 4);
    for (char c : dosName) {
        const Cp437Letter* l = static_cast<unsigned char>(c) >= 0x80 ? LetterOfCode(static_cast<unsigned char>(c)) : nullptr;
        if (!l) {
            out += c;
            continue;
        }
        out += static_cast<char>(0xC0 | (l->unicode >> 6));
        out += static_cast<char>(0x80 | (l->unicode & 0x3F));
    }
    return out;
}

namespace {
bool emsDevice = false;
}

void SetEmsDevice(bool installed) { emsDevice = installed; }

bool IsDeviceName(std::string_view dosName) {
    std::string_view base = dosName.substr(0, dosName.find('.'));
    auto is = [&](std::string_view device) {
        if (base.size() != device.size()) return false;
        for (std::size_t i = 0; i < base.size(); ++i)
            if (DosUpper(base[i]) != device[i]) return false;
        return true;
    };
    return is("NUL") || (emsDevice && is("EMMXXXX0"));
}

std::string ValidDosName(std::string_view host) {
    // At most 12 characters, each of at most two bytes.
    if (host.empty() || host.size() > 24 || host[0] == '.') return {};
    // The name in the PC's character set: its letters above 7Fh stand for themselves.
    std::string chars;
    for (std::size_t i = 0; i < host.size();) {
        if (chars.size() == 12) return {};  // too long (and never more than a short string)
        if (static_cast<unsigned char>(host[i]) < 0x80) {
            chars += host[i++];
            continue;
        }
        const int letter = LetterAt(host, i);
        if (letter < 0) return {};
        chars += static_cast<char>(letter);
    }
    std::string_view all(chars);
    std::size_t dot = all.find('.');
    std::string_view name = all.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : all.substr(dot + 1);
    if (name.empty() || name.size() > 8) return {};
    if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return {};
    std::string out;
    for (char c : name) {
        if (!IsDosNameChar(c)) return {};
        out += DosUpper(c);
    }
    if (dot != std::string_view::npos) {
        out += '.';
        for (char c : ext) {
            if (!IsDosNameChar(c)) return {};
            out += DosUpper(c);
        }
    }
    // A file named like a device would open the device: it needs an alias like any name
    // that DOS cannot give a file.
    if (IsDeviceName(out)) return {};
    return out;
}

bool DirNames::Remember(std::string_view host, std::string_view dos) {
    given.TryEmplace(std::string(dos), true);
    return byHost.InsertOrAssign(std::string(host), std::string(dos));
}

std::vector<std::string> AssignDosNames(const std::vector<std::string_view>& sorted, const DirNames& memory,
                                        std::vector<std::size_t>& fresh) {
    std::vector<std::string> result(sorted.size());
    // Views of the names given so far; each points into `result`, whose strings stay put.
    dosl::FlatMap<std::string_view, bool> taken(sorted.size());
    std::vector<std::size_t> needAlias;
    needAlias.reserve(sorted.size());
    // The names the run gave before come first: a program may hold them. One that another
    // entry holds now is lost, and the entry's new name is remembered in its place, so that a
    // read later, when the other is gone, gives the same name.
    std::vector<bool> lost;
    if (!memory.byHost.Empty()) {
        lost.resize(sorted.size());
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            const std::string* kept = memory.byHost.Find(sorted[i]);
            if (kept && taken.TryEmplace(*kept, true).second) result[i] = *kept;
            else lost[i] = kept != nullptr;
        }
    }
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (!result[i].empty()) continue;
        result[i] = ValidDosName(sorted[i]);
        // A name the run gave to another host name (an alias whose entry went away) is not
        // this one's, even when it is its host name: a program may still hold it, and it
        // must never reach another file.
        if (result[i].empty() || memory.given.Find(result[i]) || !taken.TryEmplace(result[i], true).second) {
            result[i].clear();
            needAlias.push_back(i);
        } else if ((result[i].find('~') != std::string::npos && !memory.given.Find(result[i])) ||
                   (!lost.empty() && lost[i])) {
            fresh.push_back(i);  // looks like an alias (never to be given to another entry), or lost
        }
    }
    // The next number to try for each basis, so that many names on one basis cost one try each.
    dosl::FlatMap<std::string, unsigned> next(needAlias.size());
    // Bases that differ only beyond the cut compete for the same names (file00001.dwg and
    // file00011.dwg both give FILE00~N.DWG), so what is known to be taken is kept per cut
    // basis: the names BASIS~N.EXT of one cut basis, number of digits and extension are the
    // same whatever the full basis was. Each taken number points on to a later number that
    // may be free; every lookup shortens the chain it walks, so a number is passed over about
    // once, not once per basis that reaches it.
    dosl::FlatMap<std::string, std::uint32_t> cutIds(needAlias.size());
    dosl::FlatMap<std::uint64_t, unsigned> takenUpTo(needAlias.size());  // (cut id, n) -> a later n
    auto firstNotKnownTaken = [&](std::uint64_t id, unsigned n) {
        unsigned r = n;
        for (unsigned* later = takenUpTo.Find(id << 20 | r); later; later = takenUpTo.Find(id << 20 | r)) r = *later;
        while (n != r) {
            unsigned* later = takenUpTo.Find(id << 20 | n);
            n = *later;
            *later = r;
        }
        return r;
    };
    char buf[16];
    for (std::size_t i : needAlias) {
        std::string_view h = sorted[i];
        std::size_t start = h.find_first_not_of('.');
        std::string_view s = start == std::string_view::npos ? std::string_view() : h.substr(start);
        std::size_t dot = s.rfind('.');
        std::string base, ext;
        if (dot != std::string_view::npos) {
            base = AliasPart(s.substr(0, dot), 8);
            ext = AliasPart(s.substr(dot + 1), 3);
        } else {
            base = AliasPart(s, 8);
        }
        if (base.empty()) base = "_";
        unsigned& n = *next.TryEmplace(base + "." + ext, 1).first;
        unsigned digitsOfCut = 0, lastOfCut = 0;
        std::uint64_t cut = 0;
        while (n <= MaxAliasNumber) {
            if (n > lastOfCut) {
                // The numbers of one digit count share one cut basis.
                digitsOfCut = 1;
                lastOfCut = 9;
                while (n > lastOfCut) {
                    ++digitsOfCut;
                    lastOfCut = lastOfCut * 10 + 9;
                }
                lastOfCut = std::min(lastOfCut, MaxAliasNumber);
                std::string key = base.substr(0, std::min<std::size_t>(base.size(), 7 - digitsOfCut));
                key += '~';
                key += static_cast<char>('0' + digitsOfCut);
                key += '.';
                key += ext;
                cut = *cutIds.TryEmplace(std::move(key), static_cast<std::uint32_t>(cutIds.Size())).first;
            }
            n = firstNotKnownTaken(cut, n);
            if (n > lastOfCut) continue;
            std::string_view c = Candidate(buf, base, ext, n);
            bool available = !taken.Find(c) && !memory.given.Find(c);
            *takenUpTo.TryEmplace(cut << 20 | n, 0).first = n + 1;
            if (available) {
                result[i].assign(c);
                taken.TryEmplace(result[i], true);
                fresh.push_back(i);
                ++n;
                break;
            }
        }
    }
    return result;
}

std::vector<std::string> AssignDosNames(const std::vector<std::string_view>& sorted) {
    std::vector<std::size_t> fresh;
    return AssignDosNames(sorted, DirNames(), fresh);
}

std::vector<std::string> AssignDosNames(const std::vector<std::string>& sorted) {
    std::vector<std::string_view> views(sorted.begin(), sorted.end());
    return AssignDosNames(views);
}

bool CanonicalComponent(std::string_view comp, bool wildcards, std::string& out) {
    out.clear();
    if (comp == "." || comp == "..") {
        out = comp;
        return true;
    }
    if (comp.empty()) return false;
    std::size_t dot = comp.find('.');
    std::string_view name = comp.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : comp.substr(dot + 1);
    if (ext.find('.') != std::string_view::npos) return false;
    auto ok = [&](char c) { return IsDosNameChar(c) || (wildcards && (c == '*' || c == '?')); };
    if (name.empty() && !(wildcards && !ext.empty())) return false;
    for (char c : name)
        if (!ok(c)) return false;
    for (char c : ext)
        if (!ok(c)) return false;
    for (std::size_t i = 0; i < name.size() && i < 8; ++i) out += DosUpper(name[i]);
    if (!ext.empty()) {
        out += '.';
        for (std::size_t i = 0; i < ext.size() && i < 3; ++i) out += DosUpper(ext[i]);
    }
    return true;
}

namespace {
void PadPart(std::string_view part, char* dst, std::size_t width, bool mask) {
    std::size_t i = 0;
    for (; i < part.size() && i < width; ++i) {
        if (mask && part[i] == '*') {
            for (; i < width; ++i) dst[i] = '?';
            return;
        }
        dst[i] = DosUpper(part[i]);
    }
    for (; i < width; ++i) dst[i] = ' ';
}
}  // namespace

Padded PadMask(std::string_view mask) {
    Padded p;
    std::size_t dot = mask.find('.');
    PadPart(mask.substr(0, dot), p.data(), 8, true);
    PadPart(dot == std::string_view::npos ? std::string_view() : mask.substr(dot + 1), p.data() + 8, 3, true);
    return p;
}

Padded PadName(std::string_view dosName) {
    Padded p;
    if (dosName == "." || dosName == "..") {
        PadPart(dosName, p.data(), 8, false);
        PadPart({}, p.data() + 8, 3, false);
        return p;
    }
    std::size_t dot = dosName.find('.');
    PadPart(dosName.substr(0, dot), p.data(), 8, false);
    PadPart(dot == std::string_view::npos ? std::string_view() : dosName.substr(dot + 1), p.data() + 8, 3, false);
    return p;
}

bool MatchPadded(const Padded& mask, const Padded& name) {
    for (std::size_t i = 0; i < 11; ++i)
        if (mask[i] != '?' && mask[i] != name[i]) return false;
    return true;
}

bool MatchMask(std::string_view mask, std::string_view dosName) {
    return MatchPadded(PadMask(mask), PadName(dosName));
}

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

}  // namespace pc::names
