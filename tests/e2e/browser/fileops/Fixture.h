// Runs of CALVORIN for the file and directory commands: the drive C: of BrowserDrive, with
// further drives and the host directory the run starts in, and readers for the cells of the
// pop-up box, the panes and the totals.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "BrowserRun.h"

namespace calvotest {

struct RunPlace {
    std::map<char, std::string> drives;  // further drives: letter -> CALVO_DRIVES entry
    std::string hostCwd;                 // host directory of the start; "" for C:\ itself
    std::string cOptions;                // options of drive C: (":ro")
};

inline RunResult RunBrowser(BrowserDrive& b, const std::string& keys, const RunPlace& place = {}) {
    RunOptions o;
    o.hostProgram = (b.homeDir() / "CALVORIN.EXE").string();
    o.keys = keys;
    o.drivesSetting = "C=" + b.c().string() + place.cOptions;
    for (const auto& [letter, entry] : place.drives)
        o.drivesSetting += ";" + std::string(1, letter) + "=" + entry;
    o.env["CALVO_VIDEO"] = "colour";
    o.unsetEnv = {"ACAD"};
    o.hostCwd = place.hostCwd.empty() ? b.c().string() : place.hostCwd;
    return RunHeadless(o);
}

// The standard box (21,10)-(50,13): the title and the second row, from screen column 23.
inline std::string BoxTitle(const Snapshot& s) { return Trimmed(s.text(23, 11, 27)); }
inline std::string BoxLine(const Snapshot& s) { return Trimmed(s.text(23, 12, 27)); }

// The directory pane's row r (1 = screen row 5), without the branch mark and the blanks.
inline std::string DirName(const Snapshot& s, int line) { return Trimmed(s.text(4, 4 + line, 12)); }
inline std::string DirRowText(const Snapshot& s, int line) { return Trimmed(s.text(3, 4 + line, 14)); }
// The highlighted row of the directory pane, 0 when none is.
inline int DirHighlight(const Snapshot& s) {
    for (int line = 1; line <= 19; ++line)
        if (s.attr(4, 4 + line) == ReverseAttr) return line;
    return 0;
}

// The totals of the information column.
inline std::string TotalFiles(const Snapshot& s) { return Trimmed(s.text(62, 7, 16)); }
inline std::string TotalBytesText(const Snapshot& s) { return Trimmed(s.text(62, 8, 16)); }
inline std::string TaggedFiles(const Snapshot& s) { return Trimmed(s.text(62, 10, 15)); }
inline std::string TaggedBytesText(const Snapshot& s) { return Trimmed(s.text(62, 11, 15)); }
inline std::string PathLine(const Snapshot& s) { return Trimmed(s.text(1, 1, 79)); }

// A key of a key script n times over.
inline std::string Repeat(const std::string& key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key;
    return s;
}

// stem followed by n in two digits: F07.
inline std::string Numbered(const char* stem, int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%02d", stem, n);
    return buf;
}

}  // namespace calvotest
