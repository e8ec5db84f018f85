// HXSETUP: adds the external-command entries of HOPLAX to the ACAD.PGP of the current
// directory, through the new file TEMP.PG$, and reports the outcome as plain lines.
#pragma once

#include <array>
#include <ostream>
#include <string_view>

// The ten entries appended to ACAD.PGP, in this order.
extern const std::array<std::string_view, 10> HoplaxEntries;

// True for a line that already holds the HX entry: it starts with exactly "HX," (upper
// case, no blanks in front).
bool IsHxEntry(std::string_view line);

// Runs the whole installation in the current directory, writing the report to `out`.
// Returns the exit code: 0 when the entries were added, 1 otherwise.
int InstallHoplax(std::ostream& out);
