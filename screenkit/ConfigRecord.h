// CALVO.CFG: one 84-byte record, little-endian, no header, shared by the installer, the
// configuration editor and the browser.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/BoundedString.h"

constexpr int ConfigRecordSize = 84;

struct ConfigRecord {
    std::uint8_t AcadDirLength = 0;             // byte 0
    std::array<char, 79> AcadDirChars{};        // bytes 1-79; bytes past the length kept as read
    std::uint8_t ExitDirMode = 0x01;            // byte 80: 01h AcadDir, any other value drawing's dir
    std::uint8_t ShellUnderAcad = 0;            // byte 81
    std::uint8_t DotCommands = 0;               // byte 82
    std::uint8_t RerunAfterAcad = 1;            // byte 83

    pc::BoundedString<79> AcadDir() const;
    void SetAcadDir(std::string_view dir);      // keeps the bytes past the new length
};

std::array<std::uint8_t, ConfigRecordSize> EncodeConfig(const ConfigRecord& record);
ConfigRecord DecodeConfig(const std::array<std::uint8_t, ConfigRecordSize>& bytes);
