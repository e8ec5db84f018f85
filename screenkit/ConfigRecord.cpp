// CALVO.CFG: the one 84-byte record of the installation's settings.
#include "ConfigRecord.h"

#include <algorithm>

pc::BoundedString<79> ConfigRecord::AcadDir() const {
    // The length byte comes from the file and can be up to 255; the limit of 79 keeps the view
    // inside the array.
    std::size_t n = std::min<std::size_t>(AcadDirLength, AcadDirChars.size());
    return pc::BoundedString<79>(std::string_view(AcadDirChars.data(), n));
}

void ConfigRecord::SetAcadDir(std::string_view dir) {
    // A longer directory is cut to 79 characters, so the count also fits its one byte.
    std::size_t n = std::min(dir.size(), AcadDirChars.size());
    std::copy_n(dir.data(), n, AcadDirChars.begin());
    AcadDirLength = static_cast<std::uint8_t>(n);
}

// Bytes are placed by fixed offset, so the file layout does not depend on how the compiler lays
// out the struct.
std::array<std::uint8_t, ConfigRecordSize> EncodeConfig(const ConfigRecord& record) {
    std::array<std::uint8_t, ConfigRecordSize> bytes{};
    bytes[0] = record.AcadDirLength;
    for (std::size_t i = 0; i < record.AcadDirChars.size(); ++i)
        bytes[1 + i] = static_cast<std::uint8_t>(record.AcadDirChars[i]);
    bytes[80] = record.ExitDirMode;
    bytes[81] = record.ShellUnderAcad;
    bytes[82] = record.DotCommands;
    bytes[83] = record.RerunAfterAcad;
    return bytes;
}

// Values are taken unchecked, so encoding the record again gives back the same 84 bytes; AcadDir
// limits the length when it is used.
ConfigRecord DecodeConfig(const std::array<std::uint8_t, ConfigRecordSize>& bytes) {
    ConfigRecord record;
    record.AcadDirLength = bytes[0];
    for (std::size_t i = 0; i < record.AcadDirChars.size(); ++i)
        record.AcadDirChars[i] = static_cast<char>(bytes[1 + i]);
    record.ExitDirMode = bytes[80];
    record.ShellUnderAcad = bytes[81];
    record.DotCommands = bytes[82];
    record.RerunAfterAcad = bytes[83];
    return record;
}
