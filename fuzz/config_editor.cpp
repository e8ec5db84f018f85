// CVConfig on any CALVO.CFG and CVConfig.Dat: the program reads both, shows the five items at
// the places the support file gives, and saves the record; no fault, and the saved record keeps
// the directory's bytes as they were read.
//
// Input: byte 0 the length of CALVO.CFG (255: none), then CALVO.CFG, then CVConfig.Dat.
#include <cstdint>
#include <cstdlib>

#include "ConfigEditor.h"
#include "FuzzDrive.h"
#include "video/TestScreen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzzdrive::TwoFiles in = fuzzdrive::SplitInput(data, size);
    fuzzdrive::StartEmptyDrive();
    fuzzdrive::WriteHost("CALVORIN.EXE", "");  // the program directory is C:\ (found along PATH)
    if (in.firstPresent) fuzzdrive::WriteHost("CALVO.CFG", in.first);
    fuzzdrive::WriteHost("CVConfig.Dat", in.second);
    // Every item passed over, then Esc and "Y": the record is saved unchanged.
    pc::detail::UseKeyScriptForTests("<Down><Down><Down><Down><Down><Up><Esc><idle>Y");
    fuzzdrive::RunReader(RunConfigEditor);

    const std::string saved = fuzzdrive::ReadHost("CALVO.CFG");
    if (in.firstPresent && in.first.size() >= ConfigRecordSize && ExitRequested) {
        if (saved.size() != ConfigRecordSize) std::abort();
        const auto length = static_cast<unsigned char>(in.first[0]);
        if (static_cast<unsigned char>(saved[0]) != std::min<unsigned>(length, 79)) std::abort();
        if (saved.compare(1, 79, in.first, 1, 79) != 0) std::abort();  // bytes kept as read
    }
    return 0;
}
