// PC key codes: a BIOS buffer entry holds the scan code in its high byte and the character in
// its low byte; an extended key has character 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc::keys {

constexpr std::uint16_t Entry(std::uint8_t ch, std::uint8_t scan) {
    return static_cast<std::uint16_t>(scan << 8 | ch);
}
constexpr std::uint16_t Extended(std::uint8_t scan) { return Entry(0, scan); }

namespace scan {
constexpr std::uint8_t Esc = 1, Backspace = 14, Tab = 15, Enter = 28, Space = 57;
constexpr std::uint8_t F1 = 59, F10 = 68, F11 = 133, F12 = 134;
constexpr std::uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79,
                       Down = 80, PgDn = 81, Ins = 82, Del = 83;
}  // namespace scan

// The scan code of the key that types an ASCII character on a US keyboard (0 if none).
std::uint8_t ScanOfChar(unsigned char c);
// The entry typed for an ASCII character (letters, digits, punctuation, space, controls).
std::uint16_t CharEntry(unsigned char c);
// Alt with a letter or digit: 0 and the PC scan code (Alt-Q 16 ... Alt-M 50, Alt-1 120 ...).
// 0 when the character has no Alt code.
std::uint16_t AltEntry(unsigned char c);
// Ctrl with a letter: codes 1-26.
std::uint16_t CtrlEntry(unsigned char letter);

// --- key scripts --------------------------------------------------------------------------
// Plain characters stand for themselves (line ends are ignored); <Enter> <Esc> <Tab> <BS>
// <Space> <Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del> <F1>..<F12>
// <Alt-X> <Ctrl-X> <Shift-Tab> <Ctrl-Break> <lt> name the others; <idle> ends a chunk and
// <snap NAME> asks for a snapshot.
struct ScriptToken {
    enum Kind { Key, Idle, Snap } kind = Key;
    std::uint16_t entry = 0;
    std::string name;  // Snap
};
// False with a message naming the offending text when the script is malformed.
bool ParseKeyScript(std::string_view text, std::vector<ScriptToken>& tokens, std::string& error);

}  // namespace pc::keys
