// The program-wide variables of CALVORIN that several modules use. Each is one variable of
// the program; the module that fills it is named beside it.
#pragma once

#include <cstdint>

#include "ConfigRecord.h"
#include "ScreenKit.h"

constexpr int MaxDirs = 300;
constexpr int MaxFiles = 1000;

// --- the tree and the file list (Model) ---------------------------------------------------
struct FileEntry {
    std::int32_t Time = 0;    // packed DOS date and time, date in the high 16 bits
    std::int64_t Size = 0;    // bytes; wider than DOS's 32 bits, as host files can be larger
    BoundedString<8> Name;
    BoundedString<3> Ext;     // without the dot
    bool Tagged = false;
};

struct DriveState {
    BoundedString<79> Path;
    std::uint16_t DirIndex = 1;
    std::uint8_t DirRow = 1;
};

extern BoundedString<12> DirList[MaxDirs + 1];   // 1-based; entry 1 is the current directory
extern std::uint16_t DirCount, DirIndex;
extern std::uint8_t DirRow;

extern FileEntry FileList[MaxFiles + 1];          // 1-based
extern std::uint16_t FileCount, TaggedCount;
extern std::int64_t TotalBytes, TaggedBytes;       // never wrap, never negative

extern BoundedString<2> CurrentDrive;              // "C:"
extern BoundedString<79> CurrentPath;              // ends in a backslash
extern BoundedString<12> FileMask;                 // "*.*" by default
extern std::int16_t SortField;                     // 1..4
extern BoundedString<79> SearchSpec;
extern DriveState DriveStates[26];                 // index letter - 'A'

// --- configuration (Config) ---------------------------------------------------------------
extern ConfigRecord Config;
extern BoundedString<1> CommandPrefix;             // "." or empty

// --- the drawing handed to AutoCAD (Handoff) ----------------------------------------------
extern BoundedString<8> DrawingName;
extern BoundedString<79> SelectedPath;             // "None" when none was chosen
extern BoundedString<12> SelectedFile;             // "None" when none was chosen
extern bool NewDrawingChosen;

// --- flags shared by the command loop and the operations ----------------------------------
extern bool PendingKey, AutoRefresh, FileListLoaded, FirstPass, QuitRequested;
extern bool CopyPending, MovePending;
extern bool SwapAvailable;

bool RunningUnderAcad();
