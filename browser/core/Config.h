// CALVO.CFG (the installation's settings, read only here) and CVDfault.Cfg (the place the
// browser was left, kept between runs).
#pragma once

#include "BrowserState.h"

// Reads CALVO.Cfg from HomeDir into Config and sets CommandPrefix; an unreadable file is
// reported in a box and replaced by defaults.
void LoadConfig();
// Reads CVDfault.Cfg into CurrentDrive, CurrentPath, FileMask, DirIndex, DirRow and
// SortField; a missing or damaged file silently gives the defaults for all six.
void LoadState();
// Writes the six values back to CVDfault.Cfg; failures are not reported.
void SaveState();
