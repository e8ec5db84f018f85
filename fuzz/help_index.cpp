// The help window on any CalvoHLP.DAT: the 24 topics are read and drawn where the index puts
// them, and the highlight moves over them; no fault (a damaged index may stop the program
// through the run time's input error, as a line without its numbers does).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzDrive.h"
#include "Help.h"
#include "ChildPrograms.h"
#include "Startup.h"
#include "video/TestScreen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzdrive::StartEmptyDrive();
    InstallSwapProcedures();  // as the main sequence does before the start
    fuzzdrive::WriteHost("CALVORIN.EXE", "");  // the program directory is C:\ (found along PATH)
    std::string config(ConfigRecordSize, '\0');
    config.replace(0, 4, "\x03" "C:\\");
    config[80] = 1;
    fuzzdrive::WriteHost("CALVO.Cfg", config);
    fuzzdrive::WriteHost("CalvoHLP.DAT", data, size);
    if (!fuzzdrive::RunReader(StartUp)) std::abort();  // a good CALVO.CFG: the start needs no key
    pc::detail::UseKeyScriptForTests("<Down><Down><Right><Up><Up><Left><Left><Down><idle><Esc>");
    fuzzdrive::RunReader(HelpWindow);
    return 0;
}
