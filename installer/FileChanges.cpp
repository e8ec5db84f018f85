// The changes on disk, made only after the user confirmed the answers: the program directory,
// the four CALVO files, the copy of the program files, the CALVO lines in front of ACAD.PGP and
// ACAD.LSP, the program directory in the PATH lines of AUTOEXEC.BAT, and the first CALVO.CFG.
//
// No file that is replaced loses its contents on the way: the layer writes a new file beside
// the old one, which keeps its name until the new file is closed complete; the backup takes
// the old file (as a rename would) before the new one takes its name. When a
// file operation fails, the new file is abandoned, the failure is shown, and the installation
// stops with the DOS error number as exit code; the user's files are then as they were before
// that step.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Installer.h"
#include "dos/Dos.h"
#include "keyboard/Keyboard.h"
#include "runtime/IoResult.h"
#include "video/Crt.h"

namespace {

constexpr std::int64_t BufferSize = 30000;
constexpr int DiskFull = 101;

std::string Crlf(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) text.append(line).append("\r\n");
    return text;
}

// What the step under way undoes when the installation stops: the files it is writing are
// abandoned (every file they were to replace stays as it was), an attribute it changed is
// set back.
std::vector<std::function<void()>> Unfinished;

class OnStop {
public:
    explicit OnStop(std::function<void()> undo) { Unfinished.push_back(std::move(undo)); }
    ~OnStop() { Unfinished.pop_back(); }
    OnStop(const OnStop&) = delete;
    OnStop& operator=(const OnStop&) = delete;
};

template <typename File>
std::function<void()> Abandoning(File& f) {
    return [&f] {
        pc::Abandon(f);
        pc::IOResult();
    };
}

// Ends the installation on a failed file operation: the step is undone as far as it goes,
// the reason is shown in the error window, and the program stops with the code.
[[noreturn]] void StopInstallation(int code, std::string_view file, std::string_view state) {
    for (auto& abandon : Unfinished) abandon();
    Unfinished.clear();
    ReportError(static_cast<std::uint16_t>(code), true);
    pc::RunError(code, std::string(file) + ": " + std::string(state));
}

// The result of the last file operation; a failure stops the installation.
void Check(std::string_view file, std::string_view state) {
    const int code = pc::IOResult();
    if (code != 0) StopInstallation(code, file, state);
}

void WriteBlock(pc::DosFile& f, const void* data, std::int64_t count, std::string_view file,
                std::string_view state) {
    std::int64_t written = 0;
    pc::BlockWrite(f, data, count, &written);
    int code = pc::IOResult();
    if (code == 0 && written < count) code = DiskFull;
    if (code != 0) StopInstallation(code, file, state);
}

void ResetForReading(pc::DosFile& f) {
    const int savedMode = pc::FileMode;
    pc::FileMode = 0;
    pc::Reset(f);
    pc::FileMode = savedMode;
}

// A file read whole into the buffer (it is far smaller than the buffer).
std::int64_t ReadWhole(std::string_view name, unsigned char* buffer) {
    pc::DosFile f;
    pc::Assign(f, name);
    ResetForReading(f);
    Check(name, "could not be opened; the installation stopped");
    std::int64_t n = 0;
    pc::BlockRead(f, buffer, BufferSize, &n);
    Check(name, "could not be read; the installation stopped");
    pc::Close(f);
    Check(name, "could not be read; the installation stopped");
    return n;
}

// Appends the bytes of the file `from` to `out` (being written as `target`), in blocks of up
// to 30000 bytes, until a block is shorter or the file is at its end.
void AppendFile(pc::DosFile& out, std::string_view from, std::string_view target, unsigned char* buffer) {
    const std::string unreadable = "could not be read; " + std::string(target) + " was left as it was";
    pc::DosFile in;
    pc::Assign(in, from);
    ResetForReading(in);
    if (const int code = pc::IOResult(); code != 0) StopInstallation(code, from, unreadable);
    for (;;) {
        std::int64_t got = 0;
        pc::BlockRead(in, buffer, BufferSize, &got);
        if (const int code = pc::IOResult(); code != 0) {
            pc::Close(in);
            pc::IOResult();
            StopInstallation(code, from, unreadable);
        }
        if (got > 0) WriteBlock(out, buffer, got, target, "could not be written; it was left as it was");
        if (got < BufferSize || pc::Eof(in)) break;
    }
    pc::Close(in);
    pc::IOResult();
}

// Closes a file written whole; a failure (the layer then keeps the old file) stops.
template <typename File>
void CloseWritten(File& f, std::string_view file, std::string_view state) {
    pc::Close(f);
    Check(file, state);
}

// Creates or replaces a file with the given bytes.
void WriteNewFile(std::string_view target, std::string_view bytes) {
    pc::IoChecksOff checksOff;
    const std::string unchanged = "could not be written; it was left as it was";
    pc::DosFile f;
    pc::Assign(f, target);
    pc::Rewrite(f);
    Check(target, unchanged);
    OnStop writing(Abandoning(f));
    WriteBlock(f, bytes.data(), static_cast<std::int64_t>(bytes.size()), target, unchanged);
    CloseWritten(f, target, unchanged);
}

// Keeps the user's file `original` as `backup`, as renaming it would leave it, while the
// original keeps its name until its new contents are complete.
void KeepBackup(std::string_view original, std::string_view backup) {
    pc::SaveBackup(original, backup);
    Check(original, "could not be saved as " + std::string(backup) + "; it was left as it was");
}

// Holds a user's file that is read, changed and replaced, from its read to its replacement:
// two installations at once would otherwise each build on the other's half-done result (the
// CALVO lines twice, a merged file as the backup). One that finds the file held by another
// stops and leaves it to that one; a hold that cannot be taken for any other reason (a
// write-protected disk) is left to the writes, which then fail as they would.
void HoldUserFile(pc::NameHold& hold, std::string_view name) {
    pc::TakeHold(hold, name);
    if (pc::DosError != pc::SharingViolation) return;
    InstallMessageBox(std::string(pc::Copy(name, static_cast<int>(name.rfind('\\')) + 2, 12)) + " Is in Use",
                      "by Another Installation");
    pc::RunError(pc::SharingViolation, std::string(name) + ": is being changed by another installation; it was left as it was");
}

// The question of a step in the standard box: true on "Y"; Esc cancels the installation.
bool StepConfirmed(std::string_view title, std::string_view question) {
    AskYesNo(21, 10, 50, 13, title, question, NoKeys);
    if (LastKey == 27) Aborted = true;
    return LastKey == 'Y';
}

std::unique_ptr<unsigned char[]> TakeBuffer() { return std::make_unique<unsigned char[]>(BufferSize); }

}  // namespace

// --- the CALVO files ------------------------------------------------------------------------

std::string CalvoLspText() {
    const std::string dir = ProgramDrive + "/" + ProgramSubdir;
    return Crlf({"(Defun C:CALVO (/ F DWGName)",
                 "  (setvar \"cmdecho\" 0)",
                 "  (setq F (open \"" + dir + "/Calvorin.SCR\" \"w\"))",
                 "  (close F)",
                 "  (setq DWGName (getvar \"DWGNAME\"))",
                 "  (command \"CV\" DWGName)",
                 "  (command \"Script\" \"" + dir + "/Calvorin\")",
                 "  (prin1)",
                 ")",
                 ""});
}

std::string CalvoScrText() {
    return Crlf({"REMSCR", "CV", "", "Script " + ProgramDrive + "\\" + ProgramSubdir + "\\Calvorin"});
}

std::string CalvoPgpText() {
    // AutoCAD's external commands: name, DOS command, memory, prompt, return code. The file
    // ends with one ESC byte and no line end.
    return Crlf({"CV,Calvorin,250000,*,0",
                 "Calvorin,Calvorin,500000,,0",
                 "CVConfig,CVConfig,75000,,0",
                 "REMSCR,DEL " + ProgramDrive + "\\" + ProgramSubdir + "\\Calvorin.SCR,27000,,0",
                 "Skimmo,Skimmo,50000,*File: ,0"}) +
           '\x1B';
}

std::string CalvoBatText() {
    return Crlf({"ECHO OFF", ProgramDrive.view(), "CD \\" + ProgramSubdir, "Calvorin %1",
                 "IF ERRORLEVEL==1 GOTO END", "CV", ":END"});
}

bool DotCommandsFor(std::int32_t acadExeTime) {
    // Date in the high word compared as a signed number, time in the low word unsigned:
    // together the signed 32-bit comparison.
    return acadExeTime >= DotCommandsSince;
}

ConfigRecord FirstConfig(std::int32_t acadExeTime) {
    ConfigRecord record;
    record.AcadDirChars.fill(0);
    if (AcadSubdir == "\\")
        record.SetAcadDir(AcadDrive + "\\");
    else
        record.SetAcadDir(AcadDrive + pc::Copy(AcadSubdir.view(), 1, static_cast<int>(AcadSubdir.size()) - 1));
    record.ExitDirMode = 0x01;
    record.ShellUnderAcad = 0;
    record.DotCommands = DotCommandsFor(acadExeTime) ? 1 : 0;
    record.RerunAfterAcad = 1;
    return record;
}

// --- the steps ------------------------------------------------------------------------------

void InstallProgramFiles() {
    SelectInstallWindow(2);
    pc::ClrScr();
    ShowMessage({"Type \"Y\" and the Calvorine program files will be copied from " + SourceDrive + " to " +
                     ProgramDrive,
                 "Type \"N\" to SKIP this procedure.", "Press [Esc] to CANCEL the installation procedure."});
    const std::string programDir = ProgramDrive + "\\" + ProgramSubdir;
    {
        pc::IoChecksOff checksOff;
        pc::MkDir(programDir);  // it usually exists already
        pc::IOResult();
    }
    const std::string acadDir = AcadDrive + AcadSubdir;
    WriteNewFile(acadDir + "CALVO.LSP", CalvoLspText());
    WriteNewFile(acadDir + "CALVO.SCR", CalvoScrText());
    WriteNewFile(acadDir + "CALVO.PGP", CalvoPgpText());
    WriteNewFile(ProgramDir + "\\CALVO.BAT", CalvoBatText());

    if (!StepConfirmed("Copy Calvorine files to", "Drive " + ProgramDrive + "?")) return;

    OpenBox(21, 10, 50, 13, "Copying source files ...", false);
    {
        pc::IoChecksOff checksOff;
        const std::string listName = SourceDrive + "CALVO.Fil";  // the current directory of that drive
        pc::DosText list;
        pc::Assign(list, listName);
        pc::Reset(list);
        if (pc::IOResult() != 0) {
            InstallMessageBox("CALVO.FIL Not Found", "Can't copy CALVO files");
        } else {
            // A file that cannot be read (the list itself, or a program file once it is
            // open) stops the installation: going on would report a complete installation
            // with program files missing.
            const std::string stopped = "could not be read; the installation stopped";
            for (;;) {
                const bool atEnd = pc::Eof(list);
                std::string line;
                if (!atEnd) pc::ReadLn(list, line);
                if (const int code = pc::IOResult(); code != 0) {
                    pc::Close(list);
                    pc::IOResult();
                    StopInstallation(code, listName, stopped);
                }
                if (atEnd) break;
                const BoundedString<12> name = pc::Copy(line, 1, 12);
                // FileCopy reports its own failures; one that is not a read goes on with the list.
                if (!FileCopy(SourceDrive + name, programDir + "\\" + name) && FileCopySourceFault != 0) {
                    pc::Close(list);
                    pc::IOResult();
                    pc::RunError(FileCopySourceFault, SourceDrive + name.str() + ": " + stopped);
                }
            }
            pc::Close(list);
            pc::IOResult();
        }
    }
    pc::WriteLn();
    WriteAt(23, 11, NoNumber, "Press [Enter] to Continue ");
    FlushKeyboard();
    for (;;) {
        const char key = pc::ReadKey();
        if (key == 13) break;
        if (key == 0) pc::ReadKey();
    }
    RestoreScreen();
}

void MergeIntoAcadFile(std::string_view kind) {
    const std::string k(kind);
    SelectInstallWindow(2);
    ShowMessage({"For Calvorine to run from within the AutoCAD drawing editor, your ACAD." + k,
                 "file must be modified.  If the file exists, your original file will be",
                 "saved as \"ACAD" + k + ".OLD\".  If ACAD." + k + " is not found, it will be created."});
    if (!StepConfirmed("About to modify ACAD." + k, "Continue?")) return;

    const std::string acadDir = AcadDrive + AcadSubdir;
    const std::string target = acadDir + "ACAD." + k;
    const std::string backup = acadDir + "ACAD" + k + ".OLD";
    const std::string own = acadDir + "CALVO." + k;
    auto buffer = TakeBuffer();
    pc::IoChecksOff checksOff;
    pc::NameHold hold;
    HoldUserFile(hold, target);

    if (!FileExists(target)) {
        const std::int64_t n = ReadWhole(own, buffer.get());
        WriteNewFile(target, std::string_view(reinterpret_cast<const char*>(buffer.get()), static_cast<std::size_t>(n)));
        return;
    }

    std::uint16_t keptAttr = 0;
    pc::GetFAttr(target, keptAttr);
    pc::SetFAttr(target, pc::Archive);
    OnStop attrBack([&] { pc::SetFAttr(target, keptAttr); });
    const std::string unchanged = "could not be changed; it was left as it was";

    // A backup from an earlier installation is the user's own file: the new file is always
    // built from the file that was there before the first installation. Without one, the
    // user's file is kept as the backup first.
    const bool earlierBackup = FileExists(backup);
    const std::string userFile = earlierBackup ? backup : target;

    const std::int64_t n = ReadWhole(own, buffer.get());
    pc::DosFile out;
    pc::Assign(out, target);
    pc::Rewrite(out);
    Check(target, unchanged);
    OnStop writing(Abandoning(out));
    // The CALVO lines without their last byte: the ESC that ends CALVO.PGP, the LF of the
    // closing empty line of CALVO.LSP.
    WriteBlock(out, buffer.get(), std::max<std::int64_t>(n - 1, 0), target, unchanged);
    AppendFile(out, userFile, target, buffer.get());
    // The new file is complete: the user's file is kept as the backup before it is replaced.
    if (!earlierBackup) KeepBackup(target, backup);
    CloseWritten(out, target, unchanged);
    pc::SetFAttr(backup, keptAttr);
}

void CheckAcadLisp() {
    SelectInstallWindow(2);
    pc::ClrScr();
    ShowMessage({"Please wait ...", "Checking your \"ACAD.LSP\" File"});
    pc::Delay(500);
    const std::string name = AcadDrive + AcadSubdir + "ACAD.LSP";
    if (!FileExists(name)) {
        LispProtected = false;
        return;
    }
    pc::IoChecksOff checksOff;
    // A text file opens for reading as it is: a read-only one as well, and a kill never leaves
    // its attribute changed.
    pc::DosText t;
    pc::Assign(t, name);
    pc::Reset(t);
    if (const int code = pc::IOResult(); code != 0) StopInstallation(code, name, "could not be read; it was left as it was");
    std::string first;
    pc::ReadLn(t, first, 27);
    const int code = pc::IOResult();
    pc::Close(t);
    pc::IOResult();
    if (code != 0) StopInstallation(code, name, "could not be read; it was left as it was");
    LispProtected = first == "AutoCAD PROTECTED LISP file";
}

void EditAutoexec() {
    SelectInstallWindow(2);
    ShowMessage({"To allow Calvorine to run from any subdirectory, the PATH command in your",
                 "AUTOEXEC.BAT file must be modified.  Your original file will be saved",
                 "as \"AUTOEXEC.OLD\"."});
    AskYesNo(20, 10, 51, 13, "About to change AUTOEXEC.BAT", "Continue?", NoKeys);
    if (LastKey != 'Y') return;

    const std::string batch = BootDrive + "\\AUTOEXEC.BAT";
    const std::string backup = BootDrive + "\\AUTOEXEC.OLD";
    const std::string unchanged = "could not be changed; it was left as it was";
    const std::string unreadable = "could not be read; it was left as it was";
    // The PATH as the environment holds it, whole: a value longer than the 79 characters
    // that the element test looks at keeps all of its directories.
    const std::string path = pc::GetEnv("PATH");
    const std::string newPath = "PATH=" + path + ";" + ProgramDrive + "\\" + ProgramSubdir;
    pc::IoChecksOff checksOff;
    pc::NameHold hold;
    HoldUserFile(hold, batch);

    pc::DosText in, out;
    pc::Assign(in, batch);
    pc::Reset(in);
    Check(batch, unreadable);
    // Archive only, as its backup is to have it (and so that a read-only file can be replaced).
    std::uint16_t keptAttr = 0;
    pc::GetFAttr(batch, keptAttr);
    pc::SetFAttr(batch, pc::Archive);
    OnStop attrBack([&] { pc::SetFAttr(batch, keptAttr); });
    // A failure from here on closes AUTOEXEC.BAT before the installation stops.
    const auto stopIfFailed = [&](std::string_view state) {
        if (const int code = pc::IOResult(); code != 0) {
            pc::Close(in);
            StopInstallation(code, batch, state);
        }
    };
    pc::Assign(out, batch);
    pc::Rewrite(out);
    stopIfFailed(unchanged);
    OnStop writing(Abandoning(out));
    do {
        // Lines are taken whole, however long they are.
        std::string line;
        pc::ReadLn(in, line, pc::WholeLine);
        stopIfFailed(unreadable);
        const bool pathLine = line.size() >= 4 && pc::UpperCase(line.substr(0, 4)) == "PATH";
        pc::WriteLn(out, pathLine ? newPath : line);
        stopIfFailed(unchanged);
    } while (!pc::Eof(in));
    stopIfFailed(unreadable);  // the end test reads the next part of the file
    pc::Close(in);
    pc::IOResult();
    pc::Flush(out);  // a full disk shows here, before anything is changed
    Check(batch, unchanged);
    // The new lines are complete: AUTOEXEC.OLD becomes the old AUTOEXEC.BAT (archive only)
    // before AUTOEXEC.BAT takes them.
    if (FileExists(backup)) pc::SetFAttr(backup, pc::Archive);
    KeepBackup(batch, backup);
    CloseWritten(out, batch, unchanged);
}

void WriteFirstConfig() {
    std::int32_t stamp = 0;
    {
        pc::SearchRec found;
        pc::FindFirst(AcadDrive + AcadSubdir + "ACAD.EXE", pc::ReadOnly | pc::Hidden | pc::SysFile | pc::Archive,
                      found);
        if (pc::DosError == 0) stamp = found.Time;
    }
    const ConfigRecord record = FirstConfig(stamp);
    pc::IoChecksOff checksOff;
    pc::MkDir(ProgramDrive + "\\" + ProgramSubdir);  // a failure is ignored
    pc::IOResult();

    const std::string name = ProgramDir + "\\CALVO.Cfg";
    const auto bytes = EncodeConfig(record);
    WriteNewFile(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));

    // Read back, as a check that the record is there.
    pc::DosFile f;
    pc::Assign(f, name);
    ResetForReading(f);
    Check(name, "could not be read back");
    std::array<std::uint8_t, ConfigRecordSize> back{};
    std::int64_t got = 0;
    pc::BlockRead(f, back.data(), ConfigRecordSize, &got);
    int code = pc::IOResult();
    if (code == 0 && got < ConfigRecordSize) code = 100;
    pc::Close(f);
    pc::IOResult();
    if (code != 0) StopInstallation(code, name, "could not be read back");
}
