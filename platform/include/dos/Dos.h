// MS-DOS services on Linux. Paths are DOS paths ("C:\ACAD\HOUSE.DWG", "..\X", "D:*.*");
// drives map to host directories by CALVO_DRIVES. Every name is a DOS 8.3 name.
//
// Result codes: services of the DOS unit (FindFirst/FindNext, attributes, times, Exec) set
// DosError; file and directory operations of the run time (files, MkDir, RmDir, ChDir, Erase,
// Rename) set InOutRes, which stops the program unless I/O checking is off (IoResult.h).
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/BoundedString.h"
#include "runtime/IoResult.h"

namespace pc {

// --- attributes ---------------------------------------------------------------------------
constexpr std::uint8_t ReadOnly = 0x01;
constexpr std::uint8_t Hidden = 0x02;
constexpr std::uint8_t SysFile = 0x04;
constexpr std::uint8_t VolumeID = 0x08;
constexpr std::uint8_t Directory = 0x10;
constexpr std::uint8_t Archive = 0x20;
constexpr std::uint8_t AnyFile = 0x3F;
// The layer's own search flag beside the attribute bits (DOS has none such): with Directory,
// a search gives the subdirectories only, without "." and "..", deciding the files away by the
// directory read's type without looking at them. For walks that keep only subdirectories.
constexpr std::uint8_t SubdirectoriesOnly = 0x80;

// --- directory search ---------------------------------------------------------------------
struct SearchRec {
    std::uint8_t Attr = 0;
    std::int32_t Time = 0;   // packed DOS date and time
    std::int64_t Size = 0;   // the host size; DOS would hold only 32 bits
    BoundedString<12> Name;  // "NAME.EXT", upper case
    std::shared_ptr<void> state;  // the layer's position in the listing
};
// DosError: 0 found, 18 no more files, 2/3 not found, 15 invalid drive, 152 not ready ...
void FindFirst(std::string_view pathMask, std::uint8_t attr, SearchRec& s);
void FindNext(SearchRec& s);

// --- attributes and times by name ---------------------------------------------------------
void GetFAttr(std::string_view name, std::uint16_t& attr);  // DosError
void SetFAttr(std::string_view name, std::uint16_t attr);   // DosError
void GetFTime(std::string_view name, std::int32_t& time);   // DosError
void SetFTime(std::string_view name, std::int32_t time);    // DosError
// True when both DOS paths name one existing host file (the same path, a link that stays on
// the drive, or two drives mapped onto one directory).
bool SameFile(std::string_view a, std::string_view b);

struct DateTime {
    int Year = 1980, Month = 1, Day = 1, Hour = 0, Min = 0, Sec = 0;
};
std::int32_t PackTime(const DateTime& t);
DateTime UnpackTime(std::int32_t packed);

// --- directories and drives (InOutRes) ----------------------------------------------------
void MkDir(std::string_view path);
void RmDir(std::string_view path);
// The host's identity of a directory (its device and inode, links followed): two DOS paths
// that reach one host directory (a link to it) give the same one, so that a walk over a drive
// whose links loop can go into each directory once. False when the path names no directory.
struct DirectoryId {
    std::uint64_t device = 0, inode = 0;
    auto operator<=>(const DirectoryId&) const = default;
};
bool IdentifyDirectory(std::string_view path, DirectoryId& id);
void ChDir(std::string_view path);  // with a drive letter also makes that drive current
void Erase(std::string_view name);
void Rename(std::string_view oldName, std::string_view newName);  // never replaces a file
// Renames a file as Rename does, but a file of the new name is replaced in one step: the name
// holds the old file until it holds the new one. A read-only target or a directory there is 5
// (as erasing it would be).
void ReplaceFile(std::string_view newFile, std::string_view target);
// Makes backupName hold the file `name` as it is now (contents, date and time, attributes),
// in one step, while `name` stays: a file backupName is replaced whole (read-only: 5), as a
// rename of `name` would leave it but without a moment in which `name` is missing.
void SaveBackup(std::string_view name, std::string_view backupName);
// drive: 0 current, 1 A, 2 B ... Gives "C:\" or "C:\ACAD\SUB" (no closing backslash but at
// the root). An invalid drive gives "X:\" as DOS does.
void GetDir(int drive, std::string& dir);
char CurrentDriveLetter();  // 'A'..'Z'
// Free bytes of a drive (0 current, 1 A ...): at most 2147483647; -1 for an invalid drive.
std::int64_t DiskFree(int drive);
std::int64_t DiskSize(int drive);
bool DriveExists(char letter);  // mapped in CALVO_DRIVES

// --- files --------------------------------------------------------------------------------
// FileMode for Reset of untyped files: 0 read only, 1 write only, 2 read/write (default).
extern int FileMode;

// An untyped file with record size 1, as "file" with BlockRead/BlockWrite.
class DosFile {
public:
    DosFile();
    ~DosFile();
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;
    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    std::unique_ptr<Impl> impl_;
};
void Assign(DosFile& f, std::string_view name);
void Reset(DosFile& f);    // opens an existing file with FileMode
void Rewrite(DosFile& f);  // creates or truncates (attributes 0)
void BlockRead(DosFile& f, void* buf, std::int64_t count, std::int64_t* result = nullptr);
void BlockWrite(DosFile& f, const void* buf, std::int64_t count, std::int64_t* result = nullptr);
void Seek(DosFile& f, std::int64_t pos);
std::int64_t FilePos(DosFile& f);
std::int64_t FileSize(DosFile& f);
bool Eof(DosFile& f);
// Close makes a file written by Rewrite whole on the disk at once: a file that replaces an
// existing one takes its place only then (until then the old one stays as it was), and not at
// all when a write to it failed (full disk, fault) or its disk left the drive: Close then
// reports the failure and the old file stays.
void Close(DosFile& f);
// Closes a file without keeping what was written since Rewrite: the file it was to replace
// stays as it was, and a file that did not exist before is removed. A file opened by Reset
// keeps what was written to it. InOutRes 103 when it is not open.
void Abandon(DosFile& f);
void GetFTime(DosFile& f, std::int32_t& time);  // DosError
void SetFTime(DosFile& f, std::int32_t time);   // DosError, applied when the file is closed
// Creates a file with attributes (DOS function 3Ch), kept open; DosError.
void CreateWithAttr(DosFile& f, std::string_view name, std::uint8_t attr);
// Brings an open file's directory entry up to date, as closing a duplicate of its handle does
// on DOS: every byte written reaches the disk and its size is recorded (a file that replaces
// another takes its place now); the file stays open. InOutRes on failure.
void Commit(DosFile& f);

// A text file: lines end in CR LF on write; a read takes the line up to its end, which is CR
// LF, LF or a lone CR, as DOS reads text (old editors wrote CR alone). A line longer than the
// string's maximum is cut there (the rest of the line is skipped, as ReadLn does). Ctrl-Z ends
// the text.
class DosText {
public:
    DosText();
    ~DosText();
    DosText(const DosText&) = delete;
    DosText& operator=(const DosText&) = delete;
    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    std::unique_ptr<Impl> impl_;
};
void Assign(DosText& t, std::string_view name);
void Reset(DosText& t);
void Rewrite(DosText& t);
void Append(DosText& t);
void Close(DosText& t);    // as Close of an untyped file
void Abandon(DosText& t);  // as Abandon of an untyped file
void Flush(DosText& t);    // the lines written so far go to the file (InOutRes)
bool Eof(DosText& t);
// Reads a line; cut at maxLength (WholeLine: never cut).
constexpr std::size_t WholeLine = std::string::npos - 1;
void ReadLn(DosText& t, std::string& line, std::size_t maxLength = 255);
template <std::size_t N>
void ReadLn(DosText& t, BoundedString<N>& line) {
    std::string s;
    ReadLn(t, s, N);
    line = s;
}
// Reads a decimal integer (blanks and line ends before it skipped); InOutRes 106 when the
// text there is not a number. ReadLnInt also skips the rest of the line.
void ReadInt(DosText& t, long& value);
void ReadLnInt(DosText& t, long& value);
void Write(DosText& t, std::string_view text);
void WriteLn(DosText& t, std::string_view text = {});

// --- long names -----------------------------------------------------------------------------
// Whether the user asked to see the host names of entries beside their DOS names
// (CALVO_LONGNAMES=on, or "longnames = on" in the PC's settings file); off by default.
bool LongNamesShown();
// The host name of the entry that a DOS path names, in the PC's character set (a character
// the set does not hold as "?"), when it is other than the entry's DOS name; "" when it is
// the same, and for a root or a path that names nothing.
std::string LongName(std::string_view path);

// --- holds on names among running programs -----------------------------------------------
// An advisory hold on a DOS file name, for files that several running programs of one
// installation may want at once (the browser's TagFile.LST, its swap file): while one program
// holds a name, no other program can take it. The hold ends with ReleaseHold, with the object,
// or when the holder ends in any way (also kill -9): the kernel drops it with the process, so
// a crashed program never keeps a name. Child programs do not inherit it. On the host the hold
// is a lock on a hidden companion file beside the name ("." + DOS name + ".hold"), which is
// removed again on release.
class NameHold {
public:
    NameHold() = default;
    ~NameHold();
    NameHold(const NameHold&) = delete;
    NameHold& operator=(const NameHold&) = delete;
    struct Host {
        int fd = -1;
        std::string path;
        int dirfd = -1;    // the companion's directory, held: the hold acts in it alone
        std::string name;  // the companion's name in it
    };
    Host& host() { return host_; }
    const Host& host() const { return host_; }

private:
    Host host_;
};
// Takes the hold on `name` (kept when h holds it already). DosError: 0; 32 (sharing violation)
// when another running program holds the name; else the code of the path or the disk (3, 15,
// 150, 152 ...).
void TakeHold(NameHold& h, std::string_view name);
// True while h holds its name and its companion file is still the one locked (one removed or
// replaced by hand ends the hold).
bool HoldsName(const NameHold& h);
void ReleaseHold(NameHold& h);
// DosError when another running program holds a name.
constexpr int SharingViolation = 32;

// --- programs and environment -------------------------------------------------------------
int ParamCount();
std::string ParamStr(int i);  // 0: the program's own full path as a DOS path, or ""
// The DOS environment, walked entry by entry ("NAME=value"), 1-based.
int EnvCount();
std::string EnvStr(int i);
std::string GetEnv(std::string_view name);  // PATH in DOS form, COMSPEC ...
// Sets an entry of the environment that this program and its children see, as a command
// interpreter's SET does; an empty value removes it. PATH is given in DOS form: its
// directories become host directories (one not made yet: where the layer would make it);
// host directories that lie on no drive stay behind them.
void SetEnv(std::string_view name, std::string_view value);
// Searches a file along a ";"-separated list of directories (FSearch); "" when not found.
std::string FSearch(std::string_view name, std::string_view dirList);
// Full DOS path of a (relative) DOS path, upper case.
std::string FExpand(std::string_view path);

// Runs a DOS program path with a command tail. DosError 2 when the file is missing, 8 when
// the conventional-memory figure is too small; the screen, keyboard and DOS state pass to the
// child. DosExitCode gives the child's exit code.
void Exec(std::string_view path, std::string_view commandTail);
// The same, with further entries ("NAME=value") put into the child's environment only, as a
// program that builds its child's environment block (AutoCAD's marker entry). An entry of a
// name the environment already holds takes its place.
void Exec(std::string_view path, std::string_view commandTail, const std::vector<std::string>& extraEnv);
int DosExitCode();
// Exchanges the handlers the program took over at start (Ctrl-C, Ctrl-Break) with those in
// force before it started; called around a child program, so that a child run meanwhile gets
// the system's own handling, and again afterwards. The program itself keeps ignoring Ctrl-C.
void SwapVectors();

// --- memory -------------------------------------------------------------------------------
// Conventional memory in KB as the BIOS reports it (interrupt 12h), and the bytes free above
// the running program (CALVO_CONV_FREE).
int BiosMemoryKb();
std::int64_t ConventionalFree();
// While a swapped-out program's memory block is cut back (DOS function 4Ah) for a child, the
// bytes it gave up count as free; TakeBackMemory gives the block its size again.
void GiveUpMemory(std::int64_t bytes);
bool TakeBackMemory();
// Exec counts a child as its program file's size of conventional memory, at most this many
// bytes (a host program file carries far more than its DOS image would; 45000 until set). A
// program that checks the room for a child itself hands over the figure it checks, so that a
// child it found room for is never refused.
void SetChildMemoryNeed(std::int64_t bytes);

// The expanded-memory manager (CALVO_EMS_KB; 0 = none). Pages are 16 KB.
bool EmsPresent();
int EmsFreePages();
bool EmsAllocate(int pages, std::uint16_t& handle);
bool EmsFree(std::uint16_t handle);
// Copies between a program buffer and logical pages of a handle (stands in for mapping a page
// into the frame and moving the bytes).
bool EmsWrite(std::uint16_t handle, int logicalPage, const void* data, std::size_t bytes);
bool EmsRead(std::uint16_t handle, int logicalPage, void* data, std::size_t bytes);
std::uint16_t EmsPageFrame();  // 0 when the manager reports none

}  // namespace pc
