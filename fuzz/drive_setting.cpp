// The drive setting CALVO_DRIVES, read as every program starts: any setting starts the layer
// without a fault (a setting the layer refuses may stop the program through the run time),
// and every drive it gives answers the DOS services that describe a drive.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzDrive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string setting(reinterpret_cast<const char*>(data), size);
    setting = setting.substr(0, setting.find('\0'));  // an environment value ends at NUL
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
