// The DOS side of a program's start: the drives, and the current drive and directories taken
// from the parent (CALVO_DOSSTATE) or from the host's working directory; the state handed to
// a child.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "Internal.h"
#include "dos/Dos.h"
#include "dos/DosNames.h"
#include "dos/DosState.h"

namespace pc::dosl {
namespace {

// CALVO_DOSSTATE: "C|A:\|C:\ACAD|w:D=123|cwd=/host/dir", the DOS state a parent hands on.
std::string hostCwdAtExec;

bool ParseState(const char* st) {
    if (!st || !*st) return false;
    std::string s = st;
    std::string cwd;
    std::size_t c = s.find("|cwd=");
    if (c != std::string::npos) {
        cwd = s.substr(c + 5);
        s.erase(c);
    }
    std::size_t pos = 0;
    bool first = true;
    int cur = -1;
    while (pos <= s.size()) {
        std::size_t end = s.find('|', pos);
        if (end == std::string::npos) end = s.size();
        std::string f = s.substr(pos, end - pos);
        pos = end + 1;
        if (first) {
            first = false;
            if (f.size() == 1 && f[0] >= 'A' && f[0] <= 'Z') cur = f[0] - 'A';
            continue;
        }
        if (f.size() >= 3 && f[0] >= 'A' && f[0] <= 'Z' && f[1] == ':' && f[2] == '\\') {
            drives[f[0] - 'A'].curDir = f.substr(2);
        } else if (f.size() >= 5 && f.compare(0, 2, "w:") == 0 && f[2] >= 'A' && f[2] <= 'Z' && f[3] == '=') {
            drives[f[2] - 'A'].written = std::strtoll(f.c_str() + 4, nullptr, 10);
        }
    }
    if (cur < 0 || !drives[cur].mapped) return false;
    currentDrive = cur;
    hostCwdAtExec = cwd;
    return true;
}

// Makes the drive whose directory holds the host directory `dir` current, with the matching
// DOS directory. False when no drive holds it.
bool TakeHostDir(const std::string& dir) {
    std::string canon = CanonicalHostPath(dir);
    if (canon.empty()) return false;
    int d = DriveHolding(canon);
    if (d < 0) return false;
    // A directory that DOS cannot name (too deep) leaves the drive at its root.
    std::string dos = HostToDos(canon);
    currentDrive = d;
    drives[d].curDir = dos.size() >= 3 ? dos.substr(2) : "\\";
    return true;
}

}  // namespace

std::string StateForChild(const std::string& childCwd) {
    std::string s(1, static_cast<char>('A' + currentDrive));
    for (int d = 0; d < 26; ++d) {
        if (!drives[d].mapped) continue;
        s += "|";
        s += static_cast<char>('A' + d);
        s += ":" + drives[d].curDir;
        if (drives[d].written) s += "|w:" + std::string(1, static_cast<char>('A' + d)) + "=" + std::to_string(drives[d].written);
    }
    s += "|cwd=" + childCwd;
    return s;
}

}  // namespace pc::dosl

namespace pc {

using namespace dosl;

namespace detail {
std::vector<std::string> StartWarnings() { return inheritedState ? std::vector<std::string>{} : SettingsWarnings(); }

void StartDos(int argc, char** argv) {
    for (Drive& d : drives) d = Drive();
    currentDrive = 2;
    InvalidateAll();
    ReleaseKeptDirectories();
    const char* resolve = std::getenv("CALVO_RESOLVE");
    ResolveByWalkOnly(resolve && std::string_view(resolve) == "walk");
    SetUpDrives();
    InitPrograms(argc, argv);
    ResetMemory();
    names::SetEmsDevice(EmsPresent());

    char buf[PATH_MAX];
    std::string cwd = getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
    bool inherited = ParseState(std::getenv("CALVO_DOSSTATE"));
    inheritedState = inherited;
    StartNames(inherited);
    MapProgramDirectory();
    // A child started by a host program that changed directory (a shell) starts where that
    // program left the host's working directory.
    if (inherited) {
        if (!cwd.empty() && CanonicalHostPath(cwd) != CanonicalHostPath(hostCwdAtExec)) TakeHostDir(cwd);
        return;
    }
    if (!cwd.empty() && TakeHostDir(cwd)) return;
    // Not on any drive: the root of the first drive that is ready, else of the first drive.
    int first = -1;
    for (int d = 0; d < 26 && first < 0; ++d)
        if (CheckDrive(d) == 0) first = d;
    for (int d = 0; d < 26 && first < 0; ++d)
        if (drives[d].mapped) first = d;
    currentDrive = first < 0 ? 2 : first;
}
}  // namespace detail

}  // namespace pc
