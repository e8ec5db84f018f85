// The program-wide variables of CALVORIN.
#include "BrowserState.h"

BoundedString<12> DirList[MaxDirs + 1];
// The count starts at 1 because entry 1, the current directory, is always part of the list; index
// and row start on it.
std::uint16_t DirCount = 1, DirIndex = 1;
std::uint8_t DirRow = 1;

FileEntry FileList[MaxFiles + 1];
// With a count of 0 no entry of FileList is valid yet, as the entries start at 1.
std::uint16_t FileCount = 0, TaggedCount = 0;
std::int64_t TotalBytes = 0, TaggedBytes = 0;

BoundedString<2> CurrentDrive;
BoundedString<79> CurrentPath;
BoundedString<12> FileMask{"*.*"};
std::int16_t SortField = 1;
BoundedString<79> SearchSpec;
DriveState DriveStates[26];

ConfigRecord Config;
BoundedString<1> CommandPrefix;

BoundedString<8> DrawingName;
BoundedString<79> SelectedPath{"None"};
BoundedString<12> SelectedFile{"None"};
bool NewDrawingChosen = false;

bool PendingKey = false, AutoRefresh = true, FileListLoaded = false, FirstPass = true,
     QuitRequested = false;
bool CopyPending = false, MovePending = false;
bool SwapAvailable = false;
