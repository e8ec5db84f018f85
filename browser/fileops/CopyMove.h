// Copy and move of the tagged files, in two steps on Alt-C: the first remembers the source
// directory and writes the tagged names to TagFile.LST in the home directory; the user then
// highlights the destination (the pending operation is shown in panels below the panes); the
// second Alt-C copies each listed file with FileCopy or moves it with the DOS rename service,
// optionally under a rename mask.
#pragma once

#include <string_view>

#include "BrowserState.h"

// The source, set by the first Alt-C, and the destination, set by the second.
extern BoundedString<79> FromPath, ToPath;

// The list file of a pending operation, in HomeDir.
constexpr const char* TagFileName = "TagFile.LST";

// Alt-C: RunCopyMove while an operation is pending, StartCopyMove otherwise.
void CopyMoveCommand();
void StartCopyMove();
void RunCopyMove();
// Esc in the command loop while an operation is pending: "Clear From screen?".
void ClearCopyMove();
// Ends a pending or finished operation: full list height, TagFile.LST deleted, the main
// screen drawn again and the file list read again.
void EndCopyMove();
// The source panel below the panes (which lose two lines). Also called after the main
// screen was redrawn on return from DOS while an operation is pending.
void ShowFromPanel();
// The destination panel, then the source panel above it.
void ShowToPanel();
// One part of a source name (name or extension) under the matching part of a rename mask:
// "*" keeps the rest of the source part, "?" one character of it, other characters replace.
BoundedString<12> ApplyRenameMask(std::string_view part, std::string_view mask);
// "Continue? " in the batch box; anything but Y sets `stop`.
void AskContinue(bool& stop);
