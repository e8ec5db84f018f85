// The mask entry dialog (Alt-M, the rename mask of copy and move, the search mask) and the
// file search, Alt-F, which walks the whole tree of the current drive from its root and stops
// in the file pane at every directory that holds matching files.
#pragma once

#include <string_view>

#include "BrowserState.h"

// Edits a copy of FileMask in the standard box under `title`; on Enter stores the mask, with
// whatever follows a "*" in each part dropped, in `target`, shows the mask and the path, and
// reads the file list again if AutoRefresh. Leaves LastKey at Esc when cancelled.
void EnterMask(std::string_view title, BoundedString<12>& target);
// Alt-M.
void NewMaskCommand();
// Alt-F.
void FileSearchCommand();
// "Continue Searching?", asked only when a key is waiting or the directory had matching
// files; anything but Y sets `stop`.
void AskContinueSearch(bool& stop);
