// CALVORIN's start on any CALVO.CFG and CVDfault.Cfg: the configuration and the place the
// browser was left are read, the main screen drawn, the directory of that place listed and
// shown with its files at the saved row; no fault, the place names a drive, and the place
// saved is the place read again.
//
// Input: byte 0 the length of CALVO.CFG (255: none), then CALVO.CFG, then CVDfault.Cfg.
#include <cstdint>
#include <cstdlib>

#include "BrowserStart.h"
#include "CommandLoop.h"
#include "Config.h"
#include "MainScreen.h"
#include "Model.h"
#include "Sorting.h"
#include "video/TestScreen.h"

namespace {

struct Place {
    std::string drive, path, mask;
    long index, row, field;
    bool operator==(const Place&) const = default;
};
Place Current() {
    return {CurrentDrive.str(), CurrentPath.str(), FileMask.str(), DirIndex, DirRow, SortField};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzzdrive::TwoFiles in = fuzzdrive::SplitInput(data, size);
    fuzzdrive::PrepareBrowserDrive();
    fuzzdrive::WriteHost("ACAD/DWG/HOUSE.DWG", "x");
    fuzzdrive::WriteHost("ACAD/SUB/A.DWG", "x");
    if (in.firstPresent) fuzzdrive::WriteHost("CALVO.Cfg", in.first);
    fuzzdrive::WriteHost("CVDfault.Cfg", in.second);
    // Esc for the message boxes; the last one ends the command loop.
    pc::detail::UseKeyScriptForTests("<Esc><idle><Esc><idle><Esc><idle><Esc><idle><Esc>");
    fuzzdrive::RunReader([] {
        StartUp();
        const std::string drive = CurrentDrive.str();
        if (drive.size() != 2 || drive[1] != ':' || drive[0] < 'A' || drive[0] > 'Z') std::abort();
        const Place read = Current();
        SaveState();
        LoadState();
        if (!(Current() == read)) std::abort();
        DrawMainScreen();
        ValidateCurrentPath(true);
        ReadDirList();
        CheckDirLimit();
        SortDirs(2, DirCount);
        CommandLoop();  // its first pass shows the saved place: directory row, file pane
    });
    return 0;
}
