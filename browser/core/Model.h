// The one level of the tree that the browser holds (DirList) and the files of the
// highlighted directory (FileList): the scans that fill them, their limits, and the repair
// of a remembered path that has gone.
#pragma once

#include <cstdint>
#include <string_view>

#include "BrowserState.h"

// Fills DirList and DirCount for CurrentPath (entry 1 its own name, then up to 299
// subdirectories in the order DOS returns them). Does not sort.
void ReadDirList();
// Fills FileList for SearchSpec unless a movement key is waiting; resets the totals, sets
// FileListLoaded, ends with window 2 selected. Does not sort and does not draw.
void ScanFiles();
// True when the next waiting key is Up, PgUp, Down or PgDn (after a 75 ms pause); clears
// FileListLoaded then.
bool KeyAheadPending();
// Normal, read-only and archive files: no hidden, system, volume or directory bit.
bool IsListable(std::uint8_t attr);
// Splits a DOS name at its first dot into Name (8) and Ext (3).
void SplitFileName(std::string_view fileName, BoundedString<8>& name, BoundedString<3>& ext);
// The last component of a path, at most 12 characters; "\" for a root.
BoundedString<12> LastPathPart(std::string_view path);
// False only when DOS reports 2 or 3 for the attributes of CurrentPath.
bool CurrentPathExists();
// Removes the last directory of CurrentPath (C:\ACAD\DWG\ -> C:\ACAD\, C:\ -> empty).
void StripLastDir();
// Repairs a CurrentPath that has gone (nearest existing parent) or lies on a drive that is
// not ready (root of AcadDir's drive); save writes CVDfault.Cfg when the path changed.
void ValidateCurrentPath(bool save);
// The limit messages, shown whenever the limit has been reached.
void CheckDirLimit();
void CheckFileLimit();

// File-list searches made since start-up (skipped scans not counted).
extern std::uint32_t FileScans;

// Error codes of the browser's own conditions.
constexpr std::uint16_t ErrMaxDirs = 1001;
constexpr std::uint16_t ErrMaxFiles = 1002;
