// The swap module.
#include "Swap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform.h"

bool UseEms = true;
std::int32_t SwapBytes = 0;
bool EmsAllocated = false;
bool FileAllocated = false;
std::uint16_t EmsHandle = 0;
std::uint16_t EmsFrame = 0;
pc::DosFile SwapFileHandle;
BoundedString<80> SwapFileName;

namespace {

// --- the image: program data regions one after the other from SwapStart ---------------------
struct Region {
    unsigned char* Base;
    std::size_t Bytes;
};
std::vector<Region> ImageRegions;
std::int64_t ImageBytes = 0;

// Calls part(data, at, bytes) for each piece of the regions that the image bytes offset ..
// offset + count cover: `data` points into the region, `at` is the piece's place in those
// count bytes.
template <class Part>
void ForEachRegionPart(std::int64_t offset, std::size_t count, Part part) {
    std::int64_t start = 0;
    for (const Region& r : ImageRegions) {
        const std::int64_t end = start + static_cast<std::int64_t>(r.Bytes);
        const std::int64_t from = std::max(start, offset);
        const std::int64_t to = std::min(end, offset + static_cast<std::int64_t>(count));
        if (from < to)
            part(r.Base + (from - start), static_cast<std::size_t>(from - offset), static_cast<std::size_t>(to - from));
        start = end;
    }
}

// Copies `count` bytes of the image from `offset` on into `out`; image bytes past the last
// region (an image that the caller declared larger) read as zeros.
void CopyFromImage(std::int64_t offset, unsigned char* out, std::size_t count) {
    std::memset(out, 0, count);
    ForEachRegionPart(offset, count, [out](unsigned char* data, std::size_t at, std::size_t bytes) {
        std::memcpy(out + at, data, bytes);
    });
}

// The reverse of CopyFromImage; bytes past the last region are dropped.
void CopyToImage(std::int64_t offset, const unsigned char* in, std::size_t count) {
    ForEachRegionPart(offset, count, [in](unsigned char* data, std::size_t at, std::size_t bytes) {
        std::memcpy(data, in + at, bytes);
    });
}

// --- the resident working area ------------------------------------------------------------
// What RunSwapped keeps beside the stub while the image is out.
struct WorkArea {
    bool ImageInEms = false;      // where the image went
    std::int32_t Bytes = 0;       // copy of SwapBytes
    std::uint16_t Handle = 0;     // copy of EmsHandle
    std::uint16_t Frame = 0;      // copy of EmsFrame
    std::uint16_t Result = 1;
    ChildStartData Start;
    unsigned char Block[SwapFileBlock];  // one block of the image on its way
};
WorkArea Work;

bool ExitProcLinked = false;

void SwapExitProc() {
    if (!ExitProcLinked) return;
    ExitProcLinked = false;
    ReleaseSwap();
}

// An immediate stop: the program ends with `code` at once, without the swap module's exit
// procedure, so the swap file stays on disk.
[[noreturn]] void StopAtOnce(int code) {
    ExitProcLinked = false;
    pc::Halt(code);
}

// The expanded-memory manager is there when its device can be opened for reading and
// writing; it is closed again at once.
bool EmsDriverPresent() {
    pc::IoChecksOff checksOff;
    pc::DosFile device;
    const int savedMode = pc::FileMode;
    pc::FileMode = 2;
    pc::Assign(device, "EMMXXXX0");
    pc::Reset(device);
    pc::FileMode = savedMode;
    if (pc::IOResult() != 0) return false;
    pc::Close(device);
    pc::IOResult();
    return true;
}

std::string_view NameOfSwapFile() {
    std::string_view s = SwapFileName.view();
    if (!s.empty() && s.back() == '\0') s.remove_suffix(1);
    return s;
}

// Walks the image in blocks of `blockBytes` (the last block what is left), calling
// step(offset, bytes) for each; false as soon as a step fails.
template <class Step>
bool ForEachBlock(std::int32_t blockBytes, Step step) {
    std::int64_t offset = 0;
    for (std::int32_t left = Work.Bytes; left > 0;) {
        const std::int32_t n = std::min(left, blockBytes);
        if (!step(offset, static_cast<std::size_t>(n))) return false;
        offset += n;
        left -= n;
    }
    return true;
}

int EmsPageAt(std::int64_t offset) { return static_cast<int>(offset / EmsPageBytes); }

bool SaveToEms() {
    return ForEachBlock(EmsPageBytes, [](std::int64_t offset, std::size_t n) {
        CopyFromImage(offset, Work.Block, n);
        return pc::EmsWrite(Work.Handle, EmsPageAt(offset), Work.Block, n);
    });
}

bool LoadFromEms() {
    return ForEachBlock(EmsPageBytes, [](std::int64_t offset, std::size_t n) {
        if (!pc::EmsRead(Work.Handle, EmsPageAt(offset), Work.Block, n)) return false;
        CopyToImage(offset, Work.Block, n);
        return true;
    });
}

// The image in blocks from the start of the file; then the file's size is recorded on disk
// while it stays open.
bool SaveToFile() {
    pc::IoChecksOff checksOff;
    pc::Seek(SwapFileHandle, 0);
    if (pc::IOResult() != 0) return false;
    const bool written = ForEachBlock(SwapFileBlock, [](std::int64_t offset, std::size_t n) {
        CopyFromImage(offset, Work.Block, n);
        std::int64_t done = 0;
        pc::BlockWrite(SwapFileHandle, Work.Block, static_cast<std::int64_t>(n), &done);
        return pc::IOResult() == 0 && done == static_cast<std::int64_t>(n);
    });
    if (!written) return false;
    pc::Commit(SwapFileHandle);
    return pc::IOResult() == 0;
}

bool LoadFromFile() {
    pc::IoChecksOff checksOff;
    pc::Seek(SwapFileHandle, 0);
    if (pc::IOResult() != 0) return false;
    return ForEachBlock(SwapFileBlock, [](std::int64_t offset, std::size_t n) {
        std::int64_t done = 0;
        pc::BlockRead(SwapFileHandle, Work.Block, static_cast<std::int64_t>(n), &done);
        if (pc::IOResult() != 0 || done != static_cast<std::int64_t>(n)) return false;
        CopyToImage(offset, Work.Block, n);
        return true;
    });
}

void TakeCopies() {
    Work.Bytes = SwapBytes;
    Work.Handle = EmsHandle;
    Work.Frame = EmsFrame;
}

}  // namespace

void AddToImage(void* base, std::size_t bytes) {
    if (base == nullptr || bytes == 0) return;
    ImageRegions.push_back({static_cast<unsigned char*>(base), bytes});
    ImageBytes += static_cast<std::int64_t>(bytes);
}

std::int32_t HeapTop() { return SwapStart + static_cast<std::int32_t>(ImageBytes); }

bool PrepareSwap(std::int32_t last, std::string_view swapFileName) {
    if (EmsAllocated || FileAllocated) return false;
    SwapBytes = last - SwapStart;
    if (SwapBytes <= 0) return false;

    if (UseEms && EmsDriverPresent()) {
        const int pages = static_cast<int>((static_cast<std::int64_t>(SwapBytes) + EmsPageBytes - 1) / EmsPageBytes);
        std::uint16_t handle = 0;
        if (pc::EmsAllocate(pages, handle)) {
            EmsHandle = handle;
            EmsAllocated = true;
            EmsFrame = pc::EmsPageFrame();
            if (EmsFrame != 0) return true;
            // Pages without a frame cannot be reached: they are given back before the swap
            // file is tried, so that at most one medium is ever reserved.
            pc::EmsFree(EmsHandle);
            EmsAllocated = false;
        }
    }

    if (swapFileName.empty()) return false;
    // The name and its NUL fit the 80 characters: a longer name is cut to 79.
    SwapFileName = std::string(swapFileName.substr(0, 79)) + '\0';
    const std::string_view name = NameOfSwapFile();
    int drive = 0;
    if (name.size() >= 2 && name[1] == ':') drive = pc::UpCase(name[0]) - 'A' + 1;
    const std::int64_t freeBytes = pc::DiskFree(drive);
    if (freeBytes > SwapBytes) {
        pc::IoChecksOff checksOff;
        pc::CreateWithAttr(SwapFileHandle, name, pc::Hidden | pc::SysFile);
        pc::IOResult();
        if (pc::DosError == 0) {
            FileAllocated = true;
            return true;
        }
    }
    return false;
}

void BuildChildStartData(std::string_view path, std::string_view commandLine, ChildStartData& data) {
    const std::size_t pathLength = std::min<std::size_t>(path.size(), 63);
    std::memset(data.ProgramPath, 0, sizeof data.ProgramPath);
    std::memcpy(data.ProgramPath, path.data(), pathLength);
    const std::size_t tailLength = std::min<std::size_t>(commandLine.size(), 126);
    std::memset(data.CommandTail, 0, sizeof data.CommandTail);
    data.CommandTail[0] = static_cast<unsigned char>(tailLength);
    std::memcpy(data.CommandTail + 1, commandLine.data(), tailLength);
    data.CommandTail[1 + tailLength] = '\r';
}

std::string_view StartPath(const ChildStartData& data) {
    return std::string_view(data.ProgramPath, strnlen(data.ProgramPath, sizeof data.ProgramPath));
}

std::string_view StartTail(const ChildStartData& data) {
    return std::string_view(reinterpret_cast<const char*>(data.CommandTail + 1), data.CommandTail[0]);
}

bool SaveImage() {
    TakeCopies();
    if (EmsAllocated) {
        Work.ImageInEms = true;
        return SaveToEms();
    }
    if (FileAllocated) {
        Work.ImageInEms = false;
        return SaveToFile();
    }
    return false;
}

bool LoadImage() { return Work.ImageInEms ? LoadFromEms() : LoadFromFile(); }

std::uint16_t RunSwapped(std::string_view path, std::string_view commandLine) {
    Work.Result = 1;
    if (!EmsAllocated && !FileAllocated) return Work.Result;
    if (!SaveImage()) return Work.Result;

    // The program's memory block is cut back to the resident part: the image's bytes count
    // as free for the child.
    pc::GiveUpMemory(Work.Bytes);

    BuildChildStartData(path, commandLine, Work.Start);
    pc::Exec(StartPath(Work.Start), StartTail(Work.Start));
    Work.Result = static_cast<std::uint16_t>(pc::DosError);

    if (!pc::TakeBackMemory()) StopAtOnce(ExitMemoryLost);
    if (!LoadImage()) StopAtOnce(Work.ImageInEms ? ExitEmsImageLost : ExitFileImageLost);
    return Work.Result;
}

void ReleaseSwap() {
    if (EmsAllocated) {
        pc::EmsFree(EmsHandle);
        EmsAllocated = false;
    } else if (FileAllocated) {
        pc::IoChecksOff checksOff;
        const std::string name(NameOfSwapFile());
        pc::Close(SwapFileHandle);
        pc::IOResult();
        pc::SetFAttr(name, 0);
        pc::Erase(name);
        pc::IOResult();
        FileAllocated = false;
    }
}

std::uint16_t CheckFreeMemory(std::int32_t need) {
    // The BIOS memory size less the top of the program's block: the layer reports the bytes
    // above the block directly.
    const std::int64_t freeBytes = pc::ConventionalFree();
    return freeBytes > need ? 0 : 1005;
}

void InstallSwapExitProc() {
    static bool installed = false;
    ExitProcLinked = true;
    if (installed) return;
    installed = true;
    std::atexit(SwapExitProc);
}
