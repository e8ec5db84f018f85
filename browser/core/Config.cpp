// CALVO.CFG and CVDfault.Cfg.
#include "Config.h"

#include <array>
#include <string>

#include "dos/Dos.h"

namespace {

// Loads the settings record from CALVO.Cfg, and loads and saves the browser's last position in the
// text file CVDfault.Cfg. Both files are looked up through HomeDir, which must be set first. I/O
// checks are off around the file work, so errors are picked up through IOResult, and a failed load
// ends in default values instead of stopping the program.
std::string ConfigFileName() { return HomeDir + "CALVO.Cfg"; }
std::string StateFileName() { return HomeDir + "CVDfault.Cfg"; }

void StateDefaults() {
    std::string dir;
    pc::GetDir(0, dir);
    // With "C:\WORK" current, the drive becomes "C:" and the path "C:\", the root and not the
    // working directory.
    CurrentDrive = dir.substr(0, 2);
    CurrentPath = CurrentDrive + "\\";
    FileMask = "*.*";
    DirIndex = 1;
    DirRow = 1;
    SortField = 1;
}

}  // namespace

void LoadConfig() {
    int code = 0;
    {
        pc::IoChecksOff off;
        pc::DosFile f;
        pc::Assign(f, ConfigFileName());
        int savedMode = pc::FileMode;
        // Mode 0 opens the file for reading only. The previous mode is put back right after Reset,
        // whether or not the open succeeded, because FileMode applies to later opens as well.
        pc::FileMode = 0;
        pc::Reset(f);
        pc::FileMode = savedMode;
        code = pc::IOResult();
        if (code == 0) {
            std::array<std::uint8_t, ConfigRecordSize> bytes{};
            std::int64_t got = 0;
            pc::BlockRead(f, bytes.data(), ConfigRecordSize, &got);
            code = pc::IOResult();
            if (code == 0 && got < ConfigRecordSize) code = 100;  // disk read error: short record
            if (code == 0) Config = DecodeConfig(bytes);
            pc::Close(f);
            int closeCode = pc::IOResult();
            // A close error counts only when nothing failed earlier, so the first error is the one
            // reported.
            if (code == 0) code = closeCode;
        }
    }
    CommandPrefix = Config.DotCommands != 0 ? "." : "";
    if (ReportError(static_cast<std::uint16_t>(code), false)) {
        MessageBox("Unable to Read Config File", "CALVO.CFG");
        std::string dir;
        pc::GetDir(0, dir);
        // Clears whatever the record held before the fallback values are set, with the current
        // directory serving as the AutoCAD directory.
        Config = ConfigRecord{};
        Config.SetAcadDir(dir);
        Config.ExitDirMode = 0x01;
        Config.ShellUnderAcad = 0;
        Config.DotCommands = 0;
        Config.RerunAfterAcad = 1;
        CommandPrefix = "";
    }
}

namespace {

bool IsDriveText(std::string_view drive) {
    char letter = pc::UpCase(drive.empty() ? '\0' : drive[0]);
    return drive.size() == 2 && drive[1] == ':' && letter >= 'A' && letter <= 'Z';
}

}  // namespace

void LoadState() {
    bool ok = false;
    {
        pc::IoChecksOff off;
        pc::DosText t;
        pc::Assign(t, StateFileName());
        pc::Reset(t);
        if (pc::IOResult() == 0) {
            ok = true;
            // Both readers do nothing once ok is false, so the first missing or bad line stops the
            // remaining reads.
            auto line = [&](std::string& s, std::size_t max) {
                if (!ok) return;
                if (pc::Eof(t)) { ok = false; return; }
                pc::ReadLn(t, s, max);
                if (pc::IOResult() != 0) ok = false;
            };
            auto number = [&](long& v) {
                if (!ok) return;
                if (pc::Eof(t)) { ok = false; return; }
                pc::ReadLnInt(t, v);
                if (pc::IOResult() != 0) ok = false;
            };
            std::string drive, path, mask;
            long index = 0, row = 0, field = 0;
            // The order of these six reads must match the writes in SaveState, as the lines carry
            // no names.
            line(drive, 2);
            line(path, 79);
            line(mask, 12);
            number(index);
            number(row);
            number(field);
            pc::Close(t);
            pc::IOResult();
            // Only a drive letter and colon name a drive; anything else (a hand-damaged file)
            // would index the drive table with no letter, so the file counts as unreadable.
            if (ok && !IsDriveText(drive)) ok = false;
            // The globals are assigned only after the whole file has passed, so a damaged file
            // never leaves a mixture of old and new values. DirIndex is compared with the real
            // list later, in CommandLoop's first pass.
            if (ok) {
                CurrentDrive = pc::UpperCase(drive);
                CurrentPath = path;
                FileMask = mask;
                DirIndex = static_cast<std::uint16_t>(index);
                DirRow = static_cast<std::uint8_t>(row);
                SortField = static_cast<std::int16_t>(field);
            }
        }
    }
    if (!ok) StateDefaults();
}

void SaveState() {
    pc::IoChecksOff off;
    pc::DosText t;
    pc::Assign(t, StateFileName());
    pc::Rewrite(t);
    if (pc::IOResult() != 0) return;
    pc::WriteLn(t, CurrentDrive);
    pc::WriteLn(t, CurrentPath);
    pc::WriteLn(t, FileMask);
    pc::WriteLn(t, std::to_string(DirIndex));
    pc::WriteLn(t, std::to_string(DirRow));
    pc::WriteLn(t, std::to_string(SortField));
    pc::Close(t);
    pc::IOResult();
}
