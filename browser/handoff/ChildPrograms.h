// The browser's child programs: the viewer on the highlighted file (Alt-V in the file pane)
// and the DOS command interpreter (Alt-O), run swapped out of memory through the swap
// module's procedure variables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "BrowserState.h"

// The swap module's operations as the browser calls them. Set by InstallSwapProcedures.
extern bool (*PrepareSwapProc)(std::int32_t last, std::string_view swapFileName);
extern std::uint16_t (*RunSwappedProc)(std::string_view path, std::string_view commandLine);
extern void (*ReleaseSwapProc)();

// The video mode in force when the browser started (the shell's screen is reset to it).
extern int StartVideoMode;

// First thing of the main sequence: the three procedure variables, the swap module's exit
// procedure, the viewer's memory figure for the layer's Exec, the video mode at start, and
// the browser's data that makes up its image.
void InstallSwapProcedures();

// This browser's swap file: HomeDir + "Swap.$$$" for the first running browser of the
// installation, "Swap2.$$$", "Swap3.$$$" ... for each further one (started from another's
// DOS shell or in another terminal). The name is held for the whole run, so no other
// instance ever writes or removes this browser's image. "" when no name can be held.
std::string SwapFilePath();
// Start-up: SwapAvailable, then the swap file prepared; a failure switches swapping off.
void StartSwapping();
// After a swapped run: gives back what was reserved and reserves it again; a failure
// switches swapping off.
void RenewSwap();

// The viewer (and the help, which is the viewer on the help text) runs beside the browser
// only when more than this many bytes of conventional memory are free, else swapped. The
// layer's Exec is told the same figure.
constexpr std::int32_t ViewerMemoryNeed = 45000;

// The viewer program in HomeDir.
std::string ViewerPath();
// Opens the file for reading only (so a read-only file opens too) and closes it again: the
// DOS or I/O error code, 0 when the file can be read.
std::uint16_t TryOpenForReading(std::string_view name);

// Alt-V in the file pane: the highlighted file in the viewer.
void ViewFile();
// Alt-O: the DOS command interpreter (COMSPEC) in the directory being browsed; the browser's
// screen, tree and file list are rebuilt when it ends.
void ShellToDos();
