// The directory-pane loop and the navigation commands that other commands reuse.
#pragma once

#include "BrowserState.h"

// The letters typed for the speed search in this run of CommandLoop.
extern BoundedString<13> SpeedText;
// Set by a command (naming a new drawing) to make CommandLoop return after it.
extern bool CommandLoopDone;

// Reads and dispatches every key while the bar is in the directory pane; returns when Esc
// ends it (or a command sets CommandLoopDone).
void CommandLoop();

void DirUp();
void DirDown();
void DirPageUp();
void DirPageDown();
void DirHome();
void DirEnd();
void EnterSubdir(bool fromKey);
void GoToParent();
// Finds a directory by the first letters of its name (works on LastKey and SpeedText).
void SpeedSearch();
void InvertAllTags();
// After DOS reported path not found: repairs the path and re-reads both lists.
void RecoverPath();

// The one line naming the product, shown on the first pass outside AutoCAD.
extern const char* const ProductNotice;
