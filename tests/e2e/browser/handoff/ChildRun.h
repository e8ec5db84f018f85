// The browser's drive for the child-program tests: BrowserDrive with the viewer and the help
// files in the home directory, the probe program as the command interpreter C:\DOS\SHELL.EXE,
// and runs with the memory settings and further environment a test asks for.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "BrowserRun.h"

namespace calvotest {

struct ChildSettings {
    int emsKb = 0;                  // CALVO_EMS_KB
    bool emsFrame = true;           // false: CALVO_EMS_FRAME=none
    long convFree = -1;             // CALVO_CONV_FREE; -1: the layer's default
    std::string comspec = "C:\\DOS\\SHELL.EXE";
    std::map<std::string, std::string> env;
};

class ChildDrive : public BrowserDrive {
public:
    // home as for BrowserDrive; secondDrive: options of the home drive when it is D:.
    explicit ChildDrive(std::string home = "c", std::string secondDrive = "")
        : BrowserDrive(home), home_(std::move(home)), secondDrive_(std::move(secondDrive)) {
        fs::copy_file(DistProgram("SKIMMO.EXE"), homeDir() / "SKIMMO.EXE");
        fs::copy_file(DistDir() / "CALVOHLP.DAT", homeDir() / "CALVOHLP.DAT");
        fs::copy_file(DistDir() / "CALVOHLP.TXT", homeDir() / "CALVOHLP.TXT");
        fs::create_directories(c() / "DOS");
        fs::copy_file(SHELL_PROBE, c() / "DOS" / "SHELL.EXE");
    }

    // ShellUnderAcad in CALVO.CFG.
    void allowShellUnderAcad(bool allow) {
        std::string rec = ReadFile(homeDir() / "CALVO.CFG");
        rec[81] = allow ? 1 : 0;
        WriteFile(homeDir() / "CALVO.CFG", rec);
    }

    fs::path reportFile() const { return root() / "probe.txt"; }
    // The probe's reports, one map per run of it.
    std::vector<std::map<std::string, std::string>> reports() const {
        std::vector<std::map<std::string, std::string>> out;
        if (!fs::exists(reportFile())) return out;
        for (const std::string& line : SplitLines(ReadFile(reportFile()))) {
            auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string key = line.substr(0, eq);
            if (key == "name") out.emplace_back();
            if (!out.empty()) out.back()[key] = line.substr(eq + 1);
        }
        return out;
    }
    // The DOS name of the swap file as the probe looks for it.
    std::string swapDosName() const { return (home_ == "c" ? "C" : "D") + std::string(":\\CALVO\\SWAP.$$$"); }

    RunResult runWith(const std::string& keys, const ChildSettings& s, bool underAcad = false) {
        RunOptions o;
        o.hostProgram = (homeDir() / "CALVORIN.EXE").string();
        o.keys = keys;
        o.drivesSetting = "C=" + c().string();
        if (home_ != "c") o.drivesSetting += ";D=" + (root() / home_).string() + secondDrive_;
        o.env["CALVO_VIDEO"] = "colour";
        if (underAcad) o.env[std::string("ACAD\r\n")] = "!";
        o.env["CALVO_EMS_KB"] = std::to_string(s.emsKb);
        if (!s.emsFrame) o.env["CALVO_EMS_FRAME"] = "none";
        if (s.convFree >= 0) o.env["CALVO_CONV_FREE"] = std::to_string(s.convFree);
        o.env["COMSPEC"] = s.comspec;
        o.env["PROBE_REPORT"] = reportFile().string();
        o.env["PROBE_SWAP"] = swapDosName();
        for (const auto& [k, v] : s.env) o.env[k] = v;
        o.hostCwd = c().string();
        return RunHeadless(o);
    }

    bool swapFileLeft() const { return hasHomeFile("SWAP.$$$"); }

private:
    std::string home_;
    std::string secondDrive_;
};

// Every cell (character and attribute) and the cursor of two snapshots (its position only
// where it is shown).
inline void ExpectSameScreen(const Snapshot& a, const Snapshot& b) {
    ASSERT_TRUE(a.valid());
    ASSERT_TRUE(b.valid());
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(a.row(row), b.row(row)) << "row " << row;
    EXPECT_EQ(a.attributes, b.attributes);
    EXPECT_EQ(a.cursorShown, b.cursorShown);
    if (a.cursorShown && b.cursorShown) {
        EXPECT_EQ(a.cursorColumn, b.cursorColumn);
        EXPECT_EQ(a.cursorRow, b.cursorRow);
    }
}

}  // namespace calvotest
