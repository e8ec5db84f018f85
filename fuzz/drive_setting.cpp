// The drive settings: the CALVO_DRIVES value and the PC's settings file. Any text is either
// refused with a message naming what is wrong or gives each drive letter at most once; a
// CALVO_DRIVES value that is accepted starts the layer, and every drive it gives answers the
// DOS services that describe a drive.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "FuzzDrive.h"
#include "dos/DriveSettings.h"

namespace {

// A control byte, the tab (a blank of the settings) left aside when `tabToo` is false.
bool HasControlByte(const std::string& s, bool tabToo = true) {
    return std::any_of(s.begin(), s.end(), [&](char c) {
        return (static_cast<unsigned char>(c) < 0x20 && (tabToo || c != '\t')) || c == 0x7F;
    });
}

void CheckParsed(bool ok, const pc::DriveSettings& settings, const std::string& error) {
    if (!ok) {
        if (error.empty()) std::abort();  // a refusal always says why
        if (HasControlByte(error) || error.size() > 1000) std::abort();  // in one readable line
        return;
    }
    std::set<char> letters;
    for (const pc::DriveSetting& d : settings.drives) {
        if (d.letter < 'A' || d.letter > 'Z' || !letters.insert(d.letter).second) std::abort();
        if (d.fullAfter < -1) std::abort();
        if (HasControlByte(d.directory, false)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    pc::DriveSettings fromFile;
    std::string fileError;
    CheckParsed(pc::ParseSettingsFile(text, "settings", fromFile, fileError), fromFile, fileError);

    const std::string setting = text.substr(0, text.find('\0'));  // an environment value ends at NUL
    pc::DriveSettings fromList;
    std::string listError;
    const bool accepted = pc::ParseDriveList(setting, fromList, listError);
    CheckParsed(accepted, fromList, listError);
    if (!accepted) return 0;  // the program stops with the message before it starts
    fuzzdrive::RunReader([&] {
        fuzzdrive::StartLayer(setting);
        const char current = pc::CurrentDriveLetter();
        if (current < 'A' || current > 'Z') std::abort();
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            std::string dir;
            pc::GetDir(letter - 'A' + 1, dir);
            if (dir.size() < 3 || dir[0] != letter || dir.compare(1, 2, ":\\") != 0) std::abort();
            if (!pc::DriveExists(letter)) continue;
            pc::DiskFree(letter - 'A' + 1);
            pc::SearchRec found;
            pc::FindFirst(std::string(1, letter) + ":\\*.*", pc::AnyFile, found);
        }
    });
    return 0;
}
