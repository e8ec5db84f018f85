/*
 * Turns a terminal type name into a decoded capability entry. Load builds an ordered list of
 * directories from the environment and fixed paths, reads candidate files into memory and hands
 * the bytes to Parse, stopping at the first that parses. Parse walks the sections in file order,
 * because where one starts depends on the counts before it, and Reader turns a bad offset into -1
 * or false. A false result can leave the entry partly overwritten, so its contents count only
 * after true.
 */
#include "video/Terminfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pc::detail::terminfo {
namespace {

// Little-endian 16-bit signed values, bounds-checked: out of range reads as -1.
struct Reader {
    std::string_view b;
    int S16(std::size_t at) const {
        // A stored FFFFh reads as -1 too, so a value beyond the end and one marked absent look
        // alike to the callers.
        if (at + 2 > b.size()) return -1;
        // The unsigned casts stop a byte of 80h or more from spreading its sign into the other
        // half: 1Ah 01h gives 011Ah, which is 0432 octal.
        auto v = static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
        return static_cast<std::int16_t>(v);
    }
    int Number(std::size_t at, bool wide) const {
        if (!wide) return S16(at);
        if (at + 4 > b.size()) return -1;
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
        return static_cast<std::int32_t>(v);
    }
    // The NUL-terminated string at offset `off` of the table [table, table + size).
    bool StringAt(std::size_t table, std::size_t size, int off, std::string& out) const {
        // Negative offsets mark absent strings. A false return leaves `out` untouched, so the
        // empty string that Parse put there stays and means absent.
        if (off < 0 || static_cast<std::size_t>(off) >= size || table + size > b.size()) return false;
        std::string_view t = b.substr(table + static_cast<std::size_t>(off), size - static_cast<std::size_t>(off));
        std::size_t nul = t.find('\0');
        if (nul == std::string_view::npos) return false;
        out.assign(t.substr(0, nul));
        return true;
    }
};

// Sections start on even offsets counted from the start of the file: 21 becomes 22, and 22 stays.
std::size_t Even(std::size_t n) { return n + (n & 1); }

// Stops once 65536 bytes are held, so a huge file is not read whole. A read error ends the loop as
// the end of the file does, and Parse's size checks judge what arrived.
bool ReadFile(const std::string& path, std::string& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[4096];
    std::size_t n;
    out.clear();
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && out.size() < (1u << 16)) out.append(buf, n);
    std::fclose(f);
    return true;
}

}  // namespace

std::string Entry::Extended(std::string_view name) const {
    for (const auto& [n, v] : extendedStrings)
        if (n == name) return v;
    return {};
}

bool Parse(std::string_view file, Entry& e) {
    Reader r{file};
    int magic = r.S16(0);
    bool wide = magic == 01036;
    if (magic != 0432 && !wide) return false;
    int namesSize = r.S16(2), nBool = r.S16(4), nNum = r.S16(6), nStr = r.S16(8), strSize = r.S16(10);
    if (namesSize < 0 || nBool < 0 || nNum < 0 || nStr < 0 || strSize < 0) return false;
    std::size_t numSize = wide ? 4 : 2;
    // The header is six 16-bit fields, 12 bytes; the names behind it are skipped unread.
    std::size_t pos = 12 + static_cast<std::size_t>(namesSize);
    if (pos + static_cast<std::size_t>(nBool) > file.size()) return false;
    e.booleans.assign(static_cast<std::size_t>(nBool), false);
    for (int i = 0; i < nBool; ++i) e.booleans[i] = file[pos + i] == 1;
    pos = Even(pos + static_cast<std::size_t>(nBool));
    e.numbers.assign(static_cast<std::size_t>(nNum), -1);
    for (int i = 0; i < nNum; ++i) e.numbers[i] = r.Number(pos + i * numSize, wide);
    pos += static_cast<std::size_t>(nNum) * numSize;
    std::size_t table = pos + static_cast<std::size_t>(nStr) * 2;
    // The numbers and string offsets lie before the table, so this one check covers them as well.
    if (table + static_cast<std::size_t>(strSize) > file.size()) return false;
    e.strings.assign(static_cast<std::size_t>(nStr), std::string());
    for (int i = 0; i < nStr; ++i) r.StringAt(table, static_cast<std::size_t>(strSize), r.S16(pos + i * 2), e.strings[i]);

    // Extended capabilities: their own counts, values, then names (bools, numbers, strings)
    // whose offsets count from the end of the last value.
    e.extendedStrings.clear();
    std::size_t ext = Even(table + static_cast<std::size_t>(strSize));
    // From here on a missing or malformed extended part still returns true, because the standard
    // capabilities are already complete.
    if (ext + 10 > file.size()) return true;
    int eBool = r.S16(ext), eNum = r.S16(ext + 2), eStr = r.S16(ext + 4), eSize = r.S16(ext + 8);
    if (eBool < 0 || eNum < 0 || eStr < 0 || eSize < 0) return true;
    pos = Even(ext + 10 + static_cast<std::size_t>(eBool));
    pos += static_cast<std::size_t>(eNum) * numSize;
    std::size_t valueOffsets = pos;
    std::size_t nameOffsets = pos + static_cast<std::size_t>(eStr) * 2;
    std::size_t eTable = nameOffsets + static_cast<std::size_t>(eBool + eNum + eStr) * 2;
    auto size = static_cast<std::size_t>(eSize);
    if (eTable + size > file.size()) return true;
    std::vector<std::string> values(static_cast<std::size_t>(eStr));
    // Values "ab" at 0 and "cde" at 3 end at 3 and 7, so valuesEnd is 7 and a name offset of 0
    // means byte 7 of the table.
    std::size_t valuesEnd = 0;
    for (int i = 0; i < eStr; ++i) {
        int off = r.S16(valueOffsets + i * 2);
        if (r.StringAt(eTable, size, off, values[i]))
            valuesEnd = std::max(valuesEnd, static_cast<std::size_t>(off) + values[i].size() + 1);
    }
    for (int i = 0; i < eStr; ++i) {
        std::string name;
        // Names of the extended booleans and numbers come first and are stepped over.
        int off = r.S16(nameOffsets + static_cast<std::size_t>(eBool + eNum + i) * 2);
        if (off >= 0 && valuesEnd <= size &&
            r.StringAt(eTable + valuesEnd, size - valuesEnd, off, name) && !values[i].empty())
            e.extendedStrings.emplace_back(name, values[i]);
    }
    return true;
}

bool Load(const char* name, Entry& e) {
    if (!name || !*name || std::strchr(name, '/') || std::strlen(name) > 128 || name[0] == '.') return false;
    std::vector<std::string> dirs;
    if (const char* t = std::getenv("TERMINFO"); t && *t) dirs.emplace_back(t);
    if (const char* h = std::getenv("HOME"); h && *h) dirs.push_back(std::string(h) + "/.terminfo");
    auto system = [&] {
        for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) dirs.emplace_back(d);
    };
    if (const char* list = std::getenv("TERMINFO_DIRS"); list && *list) {
        std::string_view l(list);
        // `<=` lets a trailing colon count as an empty element: "/a:" gives /a, then the system's
        // directories.
        for (std::size_t p = 0; p <= l.size();) {
            std::size_t c = l.find(':', p);
            if (c == std::string_view::npos) c = l.size();
            if (c == p) system();  // an empty element: the system's directories
            else dirs.emplace_back(l.substr(p, c - p));
            p = c + 1;
        }
    } else {
        system();
    }
    char hex[3];
    // Entries lie under the first letter or its hex code, "x" or "78"; the cast keeps a negative
    // char within two digits.
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
    std::string file;
    // A file that opens but does not parse does not end the search.
    for (const auto& d : dirs)
        for (const std::string& sub : {std::string(1, name[0]), std::string(hex)})
            if (ReadFile(d + "/" + sub + "/" + name, file) && Parse(file, e)) return true;
    return false;
}

}  // namespace pc::detail::terminfo
