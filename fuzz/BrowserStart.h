// For the harnesses of CALVORIN's readers: the browser started as its main sequence starts it,
// on an empty drive C: that holds the program directory (C:\\, found along PATH by the
// program file's name) and, unless the harness gives its own, a good CALVO.CFG.
#pragma once

#include <string>

#include "ChildPrograms.h"
#include "ConfigRecord.h"
#include "FuzzDrive.h"
#include "Startup.h"

namespace fuzzdrive {

// The program directory on a fresh C:; the caller writes the browser's files and then starts.
inline void PrepareBrowserDrive() {
    StartEmptyDrive();
    InstallSwapProcedures();  // as the main sequence does before the start
    WriteHost("CALVORIN.EXE", "");
}

// CALVO.CFG of an installation whose AutoCAD directory is C:\.
inline std::string GoodConfig() {
    std::string config(ConfigRecordSize, '\0');
    config.replace(0, 4, "\x03" "C:\\");
    config[80] = 1;
    return config;
}

// The start with a good CALVO.CFG needs no key; a start that fails is a finding.
inline void StartBrowser() {
    WriteHost("CALVO.Cfg", GoodConfig());
    if (!RunReader(StartUp)) std::abort();
}

}  // namespace fuzzdrive
