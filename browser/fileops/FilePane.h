// The file pane: entering and leaving it, its key loop, cursor movement and scrolling in the
// file list, tagging with the space bar, the typed-prefix search, and the drawing that is
// "Selected for ACAD" when the pane is left.
#pragma once

#include <cstdint>

#include "BrowserState.h"

// State of one visit of the pane (every visit starts on record 1 with an empty prefix).
extern std::uint16_t FileIndex;        // the highlighted record
extern std::uint8_t FileRow;           // its line in the file pane (window 2)
extern BoundedString<13> SearchPrefix; // the characters typed so far for the prefix search
// The pane loop's done flag. The delete command sets it when it removes the last file, so
// that the pane is left at once when it becomes empty.
extern bool FilePaneDone;

// Enter and Right in the directory pane, and the file search for every directory it visits.
// Returns with window 1 selected and the directory highlight redrawn.
void EnterFilePane();
// The key loop of the pane; called by EnterFilePane with the starting row 1.
void FilePaneLoop(std::uint8_t startRow);

// Redraws record FileIndex on line FileRow in the reverse colours.
void DrawFileCursor();
// Redraws the pane with the highlighted record in its middle line, or as low as needed to
// keep the end of the list on the bottom line, or on its own number's line near the start.
void CentreFileCursor();
// The down-arrow step (also used by the batch delete).
void FileCursorDown();
// Draws lines 1 .. min(ListHeight, FileCount) with the records around FileIndex/FileRow;
// the pane is not cleared first.
void RedrawFilePane();

// Space: toggles the tag of the highlighted record, keeps TaggedCount and TaggedBytes in
// step, shows the tagged totals and moves down.
void ToggleFileTag();

// The prefix shown on the top frame line: 13 frame cells from column 3 of row 2, then the
// prefix in the reverse colours. ClearSearchPrefix writes the frame cells only.
void ShowSearchPrefix();
void ClearSearchPrefix();
// The prefix search with one key (upper-cased already): Backspace, "\" and the file-name
// characters count, any other key is ignored.
void FilePrefixSearch(char key);
// The first record from 1 to FileCount whose Name + "." + Ext begins with prefix; 0 if none.
std::uint16_t FindFileByPrefix(std::string_view prefix);
