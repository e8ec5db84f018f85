// The help window on any CalvoHLP.DAT: the 24 topics are read and drawn where the index puts
// them, and the highlight moves over them; no fault (a damaged index may stop the program
// through the run time's input error, as a line without its numbers does).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "BrowserStart.h"
#include "Help.h"
#include "video/TestScreen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzdrive::PrepareBrowserDrive();
    fuzzdrive::WriteHost("CalvoHLP.DAT", data, size);
    fuzzdrive::StartBrowser();
    pc::detail::UseKeyScriptForTests("<Down><Down><Right><Up><Up><Left><Left><Down><idle><Esc>");
    fuzzdrive::RunReader(HelpWindow);
    return 0;
}
