// The swap module: runs a child program with the browser's memory image written out to
// expanded memory or to the hidden swap file, and read back in when the child ends.
//
// The image is the browser's program-wide data above the resident part: the regions that the
// browser adds with AddToImage, laid out one after the other from SwapStart. Addresses in this
// module are linear addresses of that layout; the browser passes the end of its image
// (HeapTop) to PrepareSwap. The image really goes out and comes back: every run writes it to
// the pages or the file and copies it back into the variables from there.
//
// The browser calls the three operations only through the procedure variables of
// ChildPrograms.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/Dos.h"
#include "runtime/BoundedString.h"

using pc::BoundedString;

// --- state of the module ------------------------------------------------------------------
extern bool UseEms;                       // true: expanded memory is always tried first
extern std::int32_t SwapBytes;            // size of the image
extern bool EmsAllocated, FileAllocated;  // at most one is set
extern std::uint16_t EmsHandle;
extern std::uint16_t EmsFrame;            // segment of the page frame; 0: none
extern pc::DosFile SwapFileHandle;        // the swap file, open while FileAllocated is set
extern BoundedString<80> SwapFileName;    // the name followed by a NUL

constexpr std::int32_t EmsPageBytes = 16384;
constexpr std::int32_t SwapFileBlock = 32768;

// Exit codes of the immediate stops of RunSwapped.
constexpr int ExitMemoryLost = 255;   // the memory block could not be given its size back
constexpr int ExitFileImageLost = 254;
constexpr int ExitEmsImageLost = 253;

// --- the image ----------------------------------------------------------------------------
// The linear address where the image begins; everything below it stays resident.
constexpr std::int32_t SwapStart = 0x1000;
// Adds a region of program data to the end of the image.
void AddToImage(void* base, std::size_t bytes);
// The linear address just past the image (the top of the browser's heap).
std::int32_t HeapTop();

// --- operations ---------------------------------------------------------------------------
// Decides where the image of SwapStart .. last goes and reserves the room there: EMS pages,
// else the swap file (created hidden and system, kept open). True when one is ready.
bool PrepareSwap(std::int32_t last, std::string_view swapFileName);
// Runs `path` with `commandLine` as its command tail, the image written out meanwhile.
// 0: the child ran; a DOS error code when DOS could not start it; 1: nothing was swapped out.
std::uint16_t RunSwapped(std::string_view path, std::string_view commandLine);
// Gives back what PrepareSwap reserved: frees the EMS pages, or closes and deletes the file.
void ReleaseSwap();
// 0 when more than `need` bytes of conventional memory are free above the program, else 1005.
std::uint16_t CheckFreeMemory(std::int32_t need);

// Puts the module's exit procedure in front of the program's exit procedures: it releases
// the pages or the file however the program ends, except after an immediate stop of
// RunSwapped. Done once, when the program starts.
void InstallSwapExitProc();

// --- the steps of RunSwapped (also used by the tests) -------------------------------------
// The child's start data as the resident working area holds it: the program path, at most 63
// characters and a NUL, and the command tail, a count of at most 126, the characters and a CR.
struct ChildStartData {
    char ProgramPath[64] = {};
    unsigned char CommandTail[128] = {};
};
void BuildChildStartData(std::string_view path, std::string_view commandLine, ChildStartData& data);
std::string_view StartPath(const ChildStartData& data);
std::string_view StartTail(const ChildStartData& data);

// Writes the image to the reserved pages or the file; false when that failed (nothing lost).
bool SaveImage();
// Reads the image back into the program's data; false when the medium failed.
bool LoadImage();
