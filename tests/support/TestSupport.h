// Support for the end-to-end tests: fixture trees in a temporary directory, running a built
// program headless with drives, keys and settings, and reading back what it left.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace calvotest {

namespace fs = std::filesystem;

// A temporary directory removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    // Creates a file (and its parent directories) below the directory.
    fs::path write(const std::string& relative, const std::string& contents = {});
    fs::path mkdir(const std::string& relative);
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;

private:
    fs::path path_;
};

// A screen snapshot as the headless presenter writes it.
struct Snapshot {
    std::vector<std::u32string> rows;      // 25 rows of 80 glyphs (Unicode code points)
    std::vector<std::uint8_t> attributes;  // 2000 attributes, row by row
    int cursorColumn = 0, cursorRow = 0;   // 1-based
    bool cursorShown = false;
    int cursorStart = 0, cursorEnd = 0;
    int mode = 3;

    // The text of a row (1-based), or of `length` cells from column `column` of it, as UTF-8.
    std::string row(int row) const;
    std::string text(int column, int row, int length) const;
    std::uint8_t attr(int column, int row) const;
    // The CP437 code of a cell (reverse of the glyph table).
    std::uint8_t code(int column, int row) const;
    bool valid() const { return rows.size() == 25; }
};
// An invalid snapshot (no rows) when the file is missing or malformed.
Snapshot ReadSnapshot(const fs::path& file);
Snapshot ParseSnapshot(const std::string& text);

// One headless run of a built program.
struct RunOptions {
    std::string program;                      // DOS name in the dist directory, e.g. "SKIMMO.EXE"
    std::string hostProgram;                  // or a host path to run instead
    std::vector<std::string> args;
    std::string keys;                         // the key script
    std::map<char, std::string> drives;       // letter -> host directory (":ro", "!notready" ok)
    std::string drivesSetting;                // or the CALVO_DRIVES value as it stands
    std::map<std::string, std::string> env;   // further environment variables
    std::vector<std::string> unsetEnv;        // variables to remove
    std::string hostCwd;                      // host working directory for the run
    std::string stdinText;                    // standard input (default: none)
    int timeoutSeconds = 60;
    // A stop point of the layer (CALVO_STOP, "NAME" or "NAME:N"): when the program stops
    // itself there, atStop is called with its process id (it is its process group's leader),
    // for example to kill it (kill -9) or to run another program before it goes on (SIGCONT).
    std::string stopAt;
    std::function<void(int pid)> atStop;
};
struct RunResult {
    int exitCode = -1;                        // -1 when killed by a signal or the timeout
    bool timedOut = false;
    bool stopped = false;                     // it reached the stop point of RunOptions::stopAt
    std::string stdoutText, stderrText;
    fs::path snapshotDir;
    std::map<std::string, Snapshot> snapshots;  // by name, "end" and "exit" included
    std::shared_ptr<TempDir> workDir;         // holds the key file and the snapshots
    // The DOS state the outermost program ended with (CALVO_DOSSTATE_OUT): the current drive
    // ('\0' when it wrote none) and the current directory of each drive ("C:\\ACAD").
    char finalDrive = 0;
    std::map<char, std::string> finalDirs;
    // The current directory of a drive at the end ("" when the drive was not mapped).
    std::string finalDir(char letter) const;
    // Throws std::out_of_range naming the snapshots there are when `name` is not one of them.
    const Snapshot& snap(const std::string& name) const;
    bool has(const std::string& name) const { return snapshots.count(name) != 0; }
};
RunResult RunHeadless(const RunOptions& options);

// The dist directory of this build, and a program in it.
fs::path DistDir();
fs::path DistProgram(const std::string& dosName);
// A program of the test support (KEYSHOW.EXE: a framed box that lists the key codes it
// reads; Q ends it).
fs::path SupportProgram(const std::string& dosName);

std::string ReadFile(const fs::path& file);
// Every name in a host directory, hidden ones included, in byte order.
std::vector<std::string> HostNames(const fs::path& dir);
void WriteFile(const fs::path& file, const std::string& contents);
// The lines of a text: split at each LF, a CR before it dropped; no empty line after a last LF.
std::vector<std::string> SplitLines(const std::string& text);

// CALVO.CFG as the browser reads it: 84 bytes, the AutoCAD directory as a counted string of
// up to 79 characters, then the exit directory mode, shell under AutoCAD, dot commands and
// run again after AutoCAD (the installer's values by default).
std::string CalvoCfg(const std::string& acadDir, int exitDirMode = 1, int shellUnderAcad = 0,
                     int dotCommands = 1, int rerunAfterAcad = 1);

}  // namespace calvotest
