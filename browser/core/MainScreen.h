// The browser's one screen: frame, directory pane, file pane, information column, path line
// and key line, and the operations that keep each part up to date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "BrowserState.h"

void DrawMainScreen();
// Sets SearchSpec for DirList entry `index` and shows its directory on the path line.
void ShowPath(int index);
// One entry of the directory pane on a row of window 1, in the current colours.
void DrawDirEntry(int row, int index);
// The highlighted entry in the reverse colours.
void HighlightDirEntry();
// The highlighted entry in the heading colours (the bar is elsewhere).
void MarkDirEntry();
// Places DirRow and draws the visible part of DirList.
void DrawDirPane();
// Optionally re-reads and sorts the file list; redraws the file pane and the totals.
void RefreshFilePane(bool rescan);
// FileList entry `index` on a row of window 2, in the current colours.
void DrawFileLine(int row, int index);
// The text of a file line (window columns 1-38).
std::string FileLineText(const FileEntry& entry);
// A byte count in at most `width` columns: the plain number while it fits, else in K, then
// M, then G (rounded up), never negative.
std::string SizeText(std::int64_t bytes, int width);

void ShowTotals();
void ShowTaggedTotals();
void ShowMask();
void ShowBytesFree(int drive);  // 1 = A
void ShowSelection(std::string_view path, std::string_view file);
void ShowSpeedText(std::string_view text);
// With the layer's long names shown (off by default): the host name of the entry a DOS path
// names, in the information column's free rows 12 and 13 (columns 59-79), when it is other
// than its DOS name; blank otherwise. The highlight of either pane shows its entry's.
void ShowLongName(std::string_view path);
// The directory that SearchSpec lists (SearchSpec less "\" + FileMask; "X:\" at a root).
std::string SearchDir();
