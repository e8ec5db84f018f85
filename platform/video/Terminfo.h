// The few capabilities of the terminal's description that the terminal presenter uses, read
// straight from its compiled terminfo entry (the file format of term(5), legacy and 32-bit
// numbers, with the extended capabilities), so that no terminal library is loaded or kept
// in memory for them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc::detail::terminfo {

// Standard capabilities by their index in the entry (the order of the terminfo standard).
namespace cap {
constexpr int BackColorErase = 28;  // boolean bce
constexpr int CursorAddress = 10;   // string cup
constexpr int MaxColors = 13;       // number colors
constexpr int EnterCaMode = 28, ExitCaMode = 40;  // strings smcup, rmcup
constexpr int ParmIndex = 109, ParmRindex = 113, RepeatChar = 121;  // indn, rin, rep
constexpr int KeyDc = 59, KeyDown = 61, KeyF1 = 66, KeyF10 = 67, KeyF2 = 68, KeyF9 = 75,
              KeyHome = 76, KeyIc = 77, KeyLeft = 79, KeyNpage = 81, KeyPpage = 82,
              KeyRight = 83, KeyUp = 87, KeyBtab = 148, KeyEnd = 164;
}  // namespace cap

struct Entry {
    std::vector<bool> booleans;
    std::vector<int> numbers;         // -1: absent
    std::vector<std::string> strings; // empty: absent
    std::vector<std::pair<std::string, std::string>> extendedStrings;  // name, value

    bool Flag(int index) const { return index < static_cast<int>(booleans.size()) && booleans[index]; }
    int Number(int index) const { return index < static_cast<int>(numbers.size()) ? numbers[index] : -1; }
    std::string String(int index) const {
        return index < static_cast<int>(strings.size()) ? strings[index] : std::string();
    }
    std::string Extended(std::string_view name) const;
};

// Parses a compiled entry; false when it is not one.
bool Parse(std::string_view file, Entry& entry);
// Finds and parses the entry of the terminal type `name` where the terminfo library looks:
// $TERMINFO, ~/.terminfo, $TERMINFO_DIRS, then the system's directories.
bool Load(const char* name, Entry& entry);

}  // namespace pc::detail::terminfo
