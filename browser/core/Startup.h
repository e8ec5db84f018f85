// Start-up, the main sequence and the way out of CALVORIN.
#pragma once

#include <string_view>

#include "BrowserState.h"

// AutoCAD's marker entry in the environment of the programs it starts: the whole entry must
// equal these eight characters.
inline constexpr std::string_view AcadMarker{"ACAD\r\n=!", 8};

// The drawing-name argument as it is shown and kept: the last component, upper-cased, its
// first 8 characters.
BoundedString<8> DrawingNameFrom(std::string_view argument);

// Start-up: break checking off, home directory, colours, cursor, variables, configuration,
// state, swap file, SearchSpec and the empty selection.
void StartUp();

// The whole life of the program; returns the exit code (1 under AutoCAD, else 0).
int MainSequence();
