// A copy or move of tagged files, from the host names of a directory to TagFile.LST and back:
// the browser lists C:\SRC (whatever names the host has there), every file is tagged, Alt-C
// writes and holds TagFile.LST, and the second Alt-C copies or moves the files it names to
// C:\DST. No fault; a copy leaves C:\SRC as it was; a move never loses a file's contents; and
// when another program has rewritten TagFile.LST in between, nothing at all is copied or moved.
//
// Input: byte 0 bit 0: copy (else move), bit 1: a rename mask is given, bit 2: the rest of the
// input replaces TagFile.LST after the first Alt-C (else it is the host names of C:\SRC, one a
// line).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "BrowserStart.h"
#include "BrowserState.h"
#include "CopyMove.h"
#include "Model.h"
#include "video/TestScreen.h"

namespace {

namespace fs = fuzzdrive::fs;

bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// The host name of the list in C:\ (the layer creates it as its DOS name, TAGFILE.LST).
std::string ListHostName() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fuzzdrive::Root(), ec))
        if (SameNoCase(entry.path().filename().string(), TagFileName)) return entry.path().filename().string();
    return TagFileName;
}

// The browser's swap image in C:\ (SWAP.$$$, SWAP2.$$$ ... SWAP99.$$$).
bool IsSwapImage(const std::string& relative) {
    if (relative.find('/') != std::string::npos || relative.size() < 8 || !SameNoCase(relative.substr(0, 4), "SWAP") ||
        !SameNoCase(relative.substr(relative.size() - 4), ".$$$"))
        return false;
    const std::string number = relative.substr(4, relative.size() - 8);
    return number.size() <= 2 && number.find_first_not_of("0123456789") == std::string::npos;
}

// Every file below `dir` (relative to C:'s directory) with its contents, but the browser's own
// list and swap image and the layer's marks of names held by a program (".NAME.hold").
std::map<std::string, std::string> Files(const std::string& dir = {}) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(fuzzdrive::Root() / dir, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool layerHold = name[0] == '.' && name.size() > 5 && name.compare(name.size() - 5, 5, ".hold") == 0;
        const std::string relative = fs::relative(it->path(), fuzzdrive::Root()).string();
        if (!it->is_regular_file(ec) || layerHold || SameNoCase(relative, TagFileName) || IsSwapImage(relative))
            continue;
        files[relative] = fuzzdrive::ReadHost(relative);
    }
    return files;
}

std::multiset<std::string> Contents(const std::map<std::string, std::string>& files) {
    std::multiset<std::string> all;
    for (const auto& [name, text] : files) all.insert(text);
    return all;
}

// Up to 40 names a host directory can hold, one a line; SUB is the fixture's subdirectory.
std::set<std::string> HostNames(const std::string& text) {
    std::set<std::string> names;
    std::size_t pos = 0;
    while (pos <= text.size() && names.size() < 40) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string name = text.substr(pos, end - pos);
        pos = end + 1;
        if (!name.empty() && name != "." && name != ".." && name != "SUB" && name.size() < 200 &&
            name.find_first_of(std::string("/\0", 2)) == std::string::npos)
            names.insert(name);
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool copying = data[0] & 1, renaming = data[0] & 2, listChanged = data[0] & 4;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    fuzzdrive::PrepareBrowserDrive();
    std::set<std::string> names = {"A.DWG", "B.DWG", "house plan.dwg"};
    if (!listChanged) names = HostNames(rest);
    int n = 0;
    for (const std::string& name : names) fuzzdrive::WriteHost("SRC/" + name, "file " + std::to_string(++n));
    fuzzdrive::WriteHost("SRC/SUB/C.DWG", "in a subdirectory");
    fuzzdrive::WriteHost("DST/A.DWG", "already at the destination");
    fuzzdrive::WriteHost("OTHER/D.DWG", "elsewhere");
    fuzzdrive::StartBrowser();

    // The file pane on C:\SRC with every file tagged, then Alt-C: Copy or Move.
    CurrentPath = "C:\\SRC\\";
    FileMask = "*.*";
    SearchSpec = CurrentPath + FileMask;
    ScanFiles();
    for (int i = 1; i <= FileCount; ++i) FileList[i].Tagged = true;
    TaggedCount = FileCount;
    pc::detail::UseKeyScriptForTests(copying ? "C" : "M");
    if (!fuzzdrive::RunReader(StartCopyMove) && !CopyPending && !MovePending) return 0;
    if (!CopyPending && !MovePending) return 0;  // nothing tagged: no operation
    const std::string list = ListHostName();
    const std::string written = fuzzdrive::ReadHost(list);
    if (listChanged) fuzzdrive::WriteHost(list, rest);  // another program rewrites it

    const std::map<std::string, std::string> before = Files();
    const std::map<std::string, std::string> sourceBefore = Files("SRC");
    // The destination highlighted, the second Alt-C: "Different names?", then Y and Enter for
    // every question of the batch.
    SearchSpec = "C:\\DST\\*.*";
    std::string keys = renaming ? "Y<idle>??X*.B*<Enter>" : "N";
    for (int i = 0; i < 12; ++i) keys += "<idle>Y<idle><Enter>";
    pc::detail::UseKeyScriptForTests(keys);
    fuzzdrive::RunReader(RunCopyMove);

    const std::map<std::string, std::string> after = Files();
    if (listChanged && rest != written && after != before) std::abort();  // not its list
    if (copying && Files("SRC") != sourceBefore) std::abort();
    if (!copying && Contents(after) != Contents(before)) std::abort();
    return 0;
}
