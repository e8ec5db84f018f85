// The memory figures of the PC and the expanded-memory manager.
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "dos/Dos.h"

namespace pc {

namespace {
constexpr std::int64_t DefaultConventionalFree = 400000;
constexpr std::size_t EmsPageBytes = 16384;

std::int64_t convFree = DefaultConventionalFree;
// The running sum of what GiveUpMemory was told; ConventionalFree adds it to convFree, which stays
// as ResetMemory set it.
std::int64_t givenUp = 0;
int emsPages = 0;
bool emsFrame = true;
std::uint16_t nextHandle = 1;
// Each handle owns its pages, and page use is counted from here, so erasing an entry is all it
// takes to free them.
std::map<std::uint16_t, std::vector<std::vector<unsigned char>>> handles;

int UsedPages() {
    int n = 0;
    for (auto& h : handles) n += static_cast<int>(h.second.size());
    return n;
}
}  // namespace

namespace dosl {
void ResetMemory() {
    const char* c = std::getenv("CALVO_CONV_FREE");
    // Only an unset or empty variable gives the default; text that does not start with a number
    // parses as 0.
    convFree = (c && *c) ? std::strtoll(c, nullptr, 10) : DefaultConventionalFree;
    if (convFree < 0) convFree = 0;
    givenUp = 0;
    const char* e = std::getenv("CALVO_EMS_KB");
    long kb = (e && *e) ? std::strtol(e, nullptr, 10) : 0;
    // Whole 16 KB pages only: 100 gives 6 pages, and 15 gives 0, which makes EmsPresent false.
    emsPages = kb > 0 ? static_cast<int>(kb / 16) : 0;
    const char* f = std::getenv("CALVO_EMS_FRAME");
    emsFrame = !(f && std::strcmp(f, "none") == 0);
    handles.clear();
    nextHandle = 1;
}
}  // namespace dosl

int BiosMemoryKb() { return 640; }
std::int64_t ConventionalFree() { return convFree + givenUp; }

void GiveUpMemory(std::int64_t bytes) {
    if (bytes > 0) givenUp += bytes;
}
bool TakeBackMemory() {
    // Drops the whole sum, however many calls built it up.
    givenUp = 0;
    return true;
}

bool EmsPresent() { return emsPages > 0; }
int EmsFreePages() { return emsPages - UsedPages(); }

bool EmsAllocate(int pages, std::uint16_t& handle) {
    if (!EmsPresent() || pages <= 0 || pages > EmsFreePages()) return false;
    while (handles.count(nextHandle) || nextHandle == 0) ++nextHandle;
    // Numbers move on even after a free, so a freed handle comes up again only once the 16-bit
    // counter wraps or ResetMemory restarts it.
    handle = nextHandle++;
    // The new pages start out zero-filled.
    handles[handle].assign(static_cast<std::size_t>(pages), std::vector<unsigned char>(EmsPageBytes));
    return true;
}

// A second free of the same handle finds nothing to erase and returns false.
bool EmsFree(std::uint16_t handle) { return handles.erase(handle) == 1; }

bool EmsWrite(std::uint16_t handle, int logicalPage, const void* data, std::size_t bytes) {
    auto it = handles.find(handle);
    if (it == handles.end() || logicalPage < 0 || logicalPage >= static_cast<int>(it->second.size()) ||
        bytes > EmsPageBytes)
        return false;
    // The copy starts at the page's first byte; a shorter write leaves the rest as it was.
    std::memcpy(it->second[static_cast<std::size_t>(logicalPage)].data(), data, bytes);
    return true;
}

bool EmsRead(std::uint16_t handle, int logicalPage, void* data, std::size_t bytes) {
    auto it = handles.find(handle);
    if (it == handles.end() || logicalPage < 0 || logicalPage >= static_cast<int>(it->second.size()) ||
        bytes > EmsPageBytes)
        return false;
    std::memcpy(data, it->second[static_cast<std::size_t>(logicalPage)].data(), bytes);
    return true;
}

std::uint16_t EmsPageFrame() { return EmsPresent() && emsFrame ? 0xE000 : 0; }

}  // namespace pc
