// A pending copy or move carried out from any TagFile.LST: the count and the names are read
// from the list and each name is copied or moved from C:\SRC to C:\DST; no fault, and a move
// never loses a file's contents (a move only renames).
//
// Input: byte 0 bit 0: copy (else move), bit 1: a rename mask is given; the rest is the list.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "BrowserStart.h"
#include "BrowserState.h"
#include "CopyMove.h"
#include "video/TestScreen.h"

namespace {

// The contents of every file on the drive but the browser's own list and swap image.
std::vector<std::string> Contents() {
    std::vector<std::string> all;
    std::error_code ec;
    for (auto it = fuzzdrive::fs::recursive_directory_iterator(fuzzdrive::Root(), ec);
         it != fuzzdrive::fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file(ec) || name == TagFileName || name.rfind("Swap", 0) == 0) continue;
        all.push_back(fuzzdrive::ReadHost(fuzzdrive::fs::relative(it->path(), fuzzdrive::Root()).string()));
    }
    std::sort(all.begin(), all.end());
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool copying = data[0] & 1;
    fuzzdrive::PrepareBrowserDrive();
    for (const char* name : {"SRC/A.DWG", "SRC/B.DWG", "SRC/house plan.dwg", "SRC/SUB/C.DWG",
                             "DST/A.DWG", "OTHER/D.DWG"})
        fuzzdrive::WriteHost(name, std::string("contents of ") + name);
    fuzzdrive::WriteHost("TagFile.LST", data + 1, size - 1);
    fuzzdrive::StartBrowser();
    const std::vector<std::string> before = Contents();
    FromPath = "C:\\SRC\\";
    SearchSpec = "C:\\DST\\*.*";
    FileMask = "*.*";
    CopyPending = copying;
    MovePending = !copying;
    // "Different names?", then Y and Enter for every question of the batch.
    std::string keys = data[0] & 2 ? "Y<idle>??X*.B*<Enter>" : "N";
    for (int i = 0; i < 12; ++i) keys += "<idle>Y<idle><Enter>";
    pc::detail::UseKeyScriptForTests(keys);
    fuzzdrive::RunReader(RunCopyMove);
    if (!copying && Contents() != before) std::abort();
    return 0;
}
