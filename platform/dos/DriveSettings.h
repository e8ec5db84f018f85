// The drive map as the user writes it: the CALVO_DRIVES setting and the PC's settings file.
// Pure parsing, no host access: what a directory names on the host is decided when the drive
// table is set up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct DriveSetting {
    char letter = 0;        // 'A'..'Z'
    std::string directory;  // the host directory as written ("" for a drive without a disk)
    bool notReady = false;  // !notready or :notready
    bool readOnly = false;  // :ro
    std::int64_t readFailAfter = -1;  // :readfail (0) or :readfail=N: reads fail once N bytes were read
    std::int64_t fullAfter = -1;  // :full=N
};

struct DriveSettings {
    std::vector<DriveSetting> drives;  // in the order given, each letter once
    std::string acadDir;               // settings file only: "acad = C:\ACAD"
    std::vector<std::string> editor;   // settings file only: "editor = librecad", the host editor's words
    int longNames = -1;                // settings file only: "longnames = on" 1, "off" 0, not given -1
};

// "on" 1, "off" 0 (either in any case), anything else -1.
int OnOff(std::string_view value);

// Parses a CALVO_DRIVES value: ";"-separated LETTER=DIRECTORY[:OPTION...] or LETTER=!notready
// entries; empty entries are skipped. False on the first malformed entry, with `error` naming
// it and what is wrong ("CALVO_DRIVES entry "C:/x": ...").
bool ParseDriveList(std::string_view setting, DriveSettings& out, std::string& error);

// Parses a settings file: one entry a line (the same entries, blanks around "=" allowed),
// "acad = X:\DIR" for the AutoCAD directory, "editor = PROGRAM ARGUMENT..." for the host
// drawing editor, "longnames = on" or "off" for showing the host names of entries, blank lines
// and lines beginning with "#" skipped.
// `origin` names the file in the error ("FILE line 3: ...").
bool ParseSettingsFile(std::string_view text, std::string_view origin, DriveSettings& out, std::string& error);

// Splits a host editor's command (the settings' editor line, CALVO_EDITOR) into its words:
// blanks and tabs separate them, a double-quoted part ("/opt/My CAD/cad") holds blanks, and
// nothing else is interpreted (no variables, no escapes, no patterns). False, with `error`
// saying what is wrong, for a double quote that is not closed.
bool SplitEditorCommand(std::string_view command, std::vector<std::string>& words, std::string& error);

}  // namespace pc
