// The directory and drive commands of the directory pane: Ins makes a subdirectory of the
// base directory, Alt-R renames the highlighted subdirectory, Del removes it, Alt-D changes
// the drive. The disk changes first; DirList follows only when DOS reported success. Each
// drive keeps its own base directory and cursor (DriveStates) while the program runs.
#pragma once

#include <cstdint>

// The current drive as DOS numbers drives (A = 1), 0 without one.
int CurrentDriveNumber();

void MakeDirCommand();
void RenameDirCommand();
void RemoveDirCommand();
void ChangeDriveCommand();

// Error codes of the base directory, which can be neither removed nor renamed.
constexpr std::uint16_t ErrRemoveBaseDir = 1004;
constexpr std::uint16_t ErrRenameBaseDir = 1006;
