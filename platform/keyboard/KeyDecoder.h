// Turns the bytes that a terminal sends for key presses into BIOS key entries: printable
// keys (UTF-8 mapped to the PC character set), Enter, Esc, Backspace, Tab, Ctrl-letters, the
// cursor and editing keys and F1-F12 in the usual xterm, VT and Linux console forms, the
// unambiguous "CSI code ; modifiers u" reports of terminals with the progressive keyboard
// enhancement, and Alt with a letter or digit sent as an ESC prefix (xterm with
// metaSendsEscape, which the presenter turns on) or, from terminals that still set the eighth
// bit, as a byte that is not UTF-8 or as a Latin-1 letter that the PC set lacks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc::keys {

class KeyDecoder {
public:
    // Adds a sequence the terminal's description names for a key (checked before the rules).
    void AddSequence(std::string sequence, std::uint16_t entry);
    // Decodes what can be decoded; an incomplete sequence waits for more bytes.
    void Feed(std::string_view bytes, std::vector<std::uint16_t>& out);
    // True when bytes wait that may still become part of a longer sequence.
    bool Pending() const { return !pending_.empty(); }
    // No more bytes came in time: what waits is taken as it stands (ESC alone is Esc).
    void Timeout(std::vector<std::uint16_t>& out);
    void Clear() { pending_.clear(); }
    // Answers of the terminal seen so far: to the query for unambiguous key reports
    // ("CSI ? flags u") and to the primary device attributes ("CSI ? ... c"), which every
    // terminal answers after the query.
    bool ReportsAnswered() const { return reportsAnswered_; }
    // The answer to the query whether left and right margins (mode 69) are known: set or reset.
    bool MarginsAnswered() const { return marginsAnswered_; }
    bool DeviceAnswered() const { return deviceAnswered_; }

private:
    enum class Match { Complete, Incomplete, None };
    Match DecodeOne(bool final, std::vector<std::uint16_t>& out);
    Match DecodeEscape(bool final, std::vector<std::uint16_t>& out);

    bool reportsAnswered_ = false, deviceAnswered_ = false, marginsAnswered_ = false;
    std::string pending_;
    std::vector<std::pair<std::string, std::uint16_t>> extra_;
};

}  // namespace pc::keys
