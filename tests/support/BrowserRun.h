// A drive C: for CALVORIN in a temporary directory: the program copied into C:\CALVO\ (so
// that C:\CALVO\ is its home directory), its CALVO.CFG and CVDfault.Cfg, the files a test
// needs, and a headless run with a key script.
#pragma once

#include <signal.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "TestSupport.h"

namespace calvotest {

// Colour attributes of the browser's three colour sets.
constexpr std::uint8_t NormalAttr = 0x1F, ReverseAttr = 0x71, HeadingAttr = 0x1B;

struct BrowserConfig {
    std::string acadDir = "C:\\ACAD";
    std::uint8_t exitDirMode = 0x01;
    bool dotCommands = false;
    bool rerunAfterAcad = true;
};

class BrowserDrive {
public:
    // home: the host folder below the temporary directory that holds CALVO\ (a drive of its
    // own when it is not "c").
    explicit BrowserDrive(std::string home = "c") : home_(std::move(home)) {
        tmp_.mkdir("c");
        fs::path dir = tmp_.path() / home_ / "CALVO";
        fs::create_directories(dir);
        fs::copy_file(DistProgram("CALVORIN.EXE"), dir / "CALVORIN.EXE",
                      fs::copy_options::overwrite_existing);
        config(BrowserConfig{});
    }

    const fs::path& root() const { return tmp_.path(); }
    fs::path c() const { return tmp_.path() / "c"; }
    fs::path homeDir() const { return tmp_.path() / home_ / "CALVO"; }
    TempDir& tmp() { return tmp_; }

    // A file of the drive C: ("DWG/HOUSE.DWG"), of `size` bytes.
    void file(const std::string& relative, std::size_t size = 10) {
        tmp_.write("c/" + relative, std::string(size, 'x'));
    }
    void dir(const std::string& relative) { tmp_.mkdir("c/" + relative); }

    void config(const BrowserConfig& cfg) {
        WriteFile(homeDir() / "CALVO.CFG",
                  CalvoCfg(cfg.acadDir, cfg.exitDirMode, 0, cfg.dotCommands ? 1 : 0, cfg.rerunAfterAcad ? 1 : 0));
    }

    // The place the browser starts from (CVDfault.Cfg).
    void state(const std::string& path, const std::string& mask = "*.*", int index = 1,
               int row = 1, int sort = 1) {
        WriteFile(homeDir() / "CVDfault.Cfg",
                  path.substr(0, 2) + "\r\n" + path + "\r\n" + mask + "\r\n" +
                      std::to_string(index) + "\r\n" + std::to_string(row) + "\r\n" +
                      std::to_string(sort) + "\r\n");
    }

    // A file of the home directory by its DOS name (the host name may differ in case).
    fs::path homePath(const std::string& name) const {
        auto upper = [](std::string s) {
            for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            return s;
        };
        for (const auto& e : fs::directory_iterator(homeDir()))
            if (upper(e.path().filename().string()) == upper(name)) return e.path();
        return homeDir() / name;
    }
    std::string homeFile(const std::string& name) const { return ReadFile(homePath(name)); }
    bool hasHomeFile(const std::string& name) const { return fs::exists(homePath(name)); }

    // A headless run; underAcad puts AutoCAD's marker entry into the environment.
    RunResult run(const std::string& keys, bool underAcad = false,
                  std::vector<std::string> args = {}) {
        return start((homeDir() / "CALVORIN.EXE").string(), keys, underAcad, std::move(args));
    }
    // The same, with the browser started by the host program `parent` and its arguments.
    RunResult start(const std::string& program, const std::string& keys, bool underAcad,
                    std::vector<std::string> args) {
        RunOptions o;
        o.hostProgram = program;
        o.args = std::move(args);
        o.keys = keys;
        o.drivesSetting = "C=" + c().string();
        if (home_ != "c") o.drivesSetting += ";D=" + (tmp_.path() / home_).string() + extraDrive_;
        o.env["CALVO_VIDEO"] = "colour";
        if (underAcad) o.env[std::string("ACAD\r\n")] = "!";
        o.hostCwd = c().string();
        o.stopAt = stopAt;
        o.atStop = [](int pid) { kill(-pid, SIGKILL); };
        return RunHeadless(o);
    }
    // A stop point of the layer where the run is killed (RunOptions::stopAt).
    std::string stopAt;
    // Options of the second drive (":ro").
    void secondDriveOptions(const std::string& options) { extraDrive_ = options; }

private:
    TempDir tmp_;
    std::string home_;
    std::string extraDrive_;
};

// The file pane's line r (1 = screen row 5): name and extension as shown, and whether it is
// the highlighted one.
inline std::string PaneName(const Snapshot& s, int line) { return s.text(19, 4 + line, 8); }
inline std::string PaneFile(const Snapshot& s, int line) {
    std::string name = s.text(19, 4 + line, 8);
    name.erase(name.find_last_not_of(' ') + 1);
    std::string ext = s.text(28, 4 + line, 3);
    ext.erase(ext.find_last_not_of(' ') + 1);
    return ext.empty() ? name : name + "." + ext;
}
inline bool PaneHighlighted(const Snapshot& s, int line) {
    return s.attr(19, 4 + line) == ReverseAttr;
}
// The highlighted line of the file pane, 0 when none is.
inline int HighlightedLine(const Snapshot& s) {
    int found = 0;
    for (int line = 1; line <= 19; ++line) {
        if (PaneHighlighted(s, line)) {
            EXPECT_EQ(found, 0) << "two highlighted lines";
            found = line;
        }
    }
    return found;
}
// The screen as text, for failure messages.
inline std::string ScreenText(const RunResult& r, const std::string& snap) {
    if (!r.has(snap)) return "(no snapshot " + snap + ")";
    std::string out;
    for (int row = 1; row <= 25; ++row) out += r.snap(snap).row(row) + "\n";
    return out;
}
inline std::string Trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

}  // namespace calvotest
