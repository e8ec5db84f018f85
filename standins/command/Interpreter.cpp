/*
 * Carries out DOS command lines typed at the prompt or read from batch files. Execute splits off
 * the command word, tries a drive change, then the table of internal commands, and hands
 * everything else to RunProgram. IF and CALL feed the rest of their line back into Execute, with a
 * flag that says whether a batch file is to be called or to replace the current one. RunBatch
 * expands, echoes and executes one line at a time; GOTO, SHIFT and EXIT steer it through
 * CurrentBatch. EchoOn, ErrorLevel and ExitRequested are shared by all levels.
 */
#include "Interpreter.h"

#include <cstdio>
#include <utility>

#include "StandinConsole.h"
#include "dos/Dos.h"
#include "video/Crt.h"

bool EchoOn = true;
int ErrorLevel = 0;
bool ExitRequested = false;

namespace {

// The batch file being run: its lines, the next one, its parameters (%0 first).
struct Batch {
    std::string path;
    std::vector<std::string> args;
    std::vector<std::string> lines;
    // Index of the line to run after the current one; it is already advanced while a line
    // executes, so GOTO can simply overwrite it.
    std::size_t next = 0;
    bool ended = false;
};
// Points to the Batch inside the innermost running RunBatch, and is null at the prompt. RunBatch
// must put the outer value back before its own Batch goes away.
Batch* CurrentBatch = nullptr;
// A batch file named on a line of CurrentBatch, which takes its place when the line is done.
bool ChainPending = false;
std::string ChainPath;
std::vector<std::string> ChainArgs;

constexpr const char* Delimiters = " \t,;=";

// Commas, semicolons and equal signs part words just as blanks do, so "A,B=C" gives three words.
// That is why IF looks for "==" in the raw text and not among the words.
bool IsDelimiter(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '='; }

std::string TrimLeft(const std::string& s, const char* chars = " \t") {
    std::size_t p = s.find_first_not_of(chars);
    return p == std::string::npos ? std::string() : s.substr(p);
}

std::string TrimRight(std::string s) {
    std::size_t p = s.find_last_not_of(" \t");
    s.erase(p == std::string::npos ? 0 : p + 1);
    return s;
}

// The next word of `s` from `pos` (delimiters skipped before it); pos moves past it.
std::string NextWord(const std::string& s, std::size_t& pos) {
    while (pos < s.size() && IsDelimiter(s[pos])) ++pos;
    std::size_t b = pos;
    while (pos < s.size() && !IsDelimiter(s[pos])) ++pos;
    // Empty only when nothing but delimiters was left, which the callers use as the end of their
    // loops.
    return s.substr(b, pos - b);
}

void Say(const std::string& text) {
    EnsureLineStart();
    pc::WriteLn(text);
}

// Before a program runs, the interpreter owns the screen, so that the program draws on the
// same screen and the terminal is not set up anew for each program.
void OwnScreen() { pc::GotoXY(pc::WhereX(), pc::WhereY()); }

bool IsFile(const std::string& name) {
    std::uint16_t attr = 0;
    pc::GetFAttr(name, attr);
    // DosError belongs to the call just made and has to be tested before another one. Directories
    // and volume labels also have attributes, so they are ruled out by the mask.
    return pc::DosError == 0 && (attr & (pc::Directory | pc::VolumeID)) == 0;
}

bool IsDirectory(const std::string& name) {
    std::uint16_t attr = 0;
    pc::GetFAttr(name, attr);
    return pc::DosError == 0 && (attr & pc::Directory) != 0;
}

std::string JoinDir(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    char last = dir.back();
    // No backslash goes after a colon: "C:" and "X.COM" give "C:X.COM", relative to the current
    // directory of that drive, while "C:\X.COM" would mean its root.
    return dir + ((last == '\\' || last == '/' || last == ':') ? "" : "\\") + name;
}

// The program file a command name stands for, "" when there is none.
std::string FindProgram(const std::string& name) {
    std::string upper = UpperAscii(name);
    // A colon counts as well as a slash, so any name with a drive or a directory is looked up just
    // there and PATH is left out.
    std::size_t slash = upper.find_last_of("\\/:");
    std::string base = slash == std::string::npos ? upper : upper.substr(slash + 1);
    std::vector<std::string> exts;
    // Only the last part is searched for a dot, so "..\FOO" still gets the three extensions tried.
    // An explicit extension is accepted only if it is one of the three.
    if (std::size_t dot = base.find('.'); dot != std::string::npos) {
        std::string ext = base.substr(dot);
        if (ext != ".COM" && ext != ".EXE" && ext != ".BAT") return {};
        exts.push_back("");
    } else {
        exts = {".COM", ".EXE", ".BAT"};
    }
    // The empty directory comes first: it stands for the current directory, or for the path
    // written in the name itself.
    std::vector<std::string> dirs{""};
    if (slash == std::string::npos) {
        std::string path = pc::GetEnv("PATH");
        std::size_t p = 0;
        while (p < path.size()) {
            std::size_t e = path.find(';', p);
            if (e == std::string::npos) e = path.size();
            // Empty entries are skipped, so "C:\DOS;;D:\BIN" adds two directories.
            if (e > p) dirs.push_back(path.substr(p, e - p));
            p = e + 1;
        }
    }
    // Directories form the outer loop, so FOO.BAT in an earlier directory wins over FOO.COM in a
    // later one; the order .COM, .EXE, .BAT decides only within one directory.
    for (const std::string& dir : dirs)
        for (const std::string& ext : exts) {
            std::string candidate = JoinDir(dir, upper + ext);
            if (IsFile(candidate)) return candidate;
        }
    return {};
}

bool IsBatchName(const std::string& path) {
    return path.size() >= 4 && UpperAscii(path.substr(path.size() - 4)) == ".BAT";
}

// --- internal commands -------------------------------------------------------------------

void DoEcho(const std::string& args) {
    std::string word = UpperAscii(TrimRight(TrimLeft(args)));
    // Everything after this test may assume at least one character in args, which args[0] and
    // substr(1) need. "ECHO." arrives as "." and so prints an empty line.
    if (TrimRight(args).empty()) {
        Say(EchoOn ? "ECHO is on" : "ECHO is off");
    } else if (word == "ON" && args[0] != '.') {
        EchoOn = true;
    } else if (word == "OFF" && args[0] != '.') {
        EchoOn = false;
    } else {
        // The one character after ECHO (a blank or a dot) only separates.
        Say(args.substr(1));
    }
}

// A drive without its disk (a mapped folder that is not there) as DOS reports it, failing
// the command.
void SayNotReady(char letter) { Say(std::string("Not ready reading drive ") + letter); }

void DoCd(const std::string& args) {
    std::string target = TrimRight(TrimLeft(args, " \t,;="));
    std::string dir;
    if (target.empty()) {
        pc::GetDir(0, dir);
        Say(dir);
        return;
    }
    // A bare drive only shows the directory of that drive and changes nothing. GetDir takes 0 for
    // the current drive and 1 for A, so D gives 4.
    if (target.size() == 2 && target[1] == ':') {
        char d = UpperAscii(target)[0];
        if (!pc::DriveExists(d)) {
            Say("Invalid drive");
            return;
        }
        pc::GetDir(d - 'A' + 1, dir);
        Say(dir);
        return;
    }
    // CD with a drive changes that drive's directory; the current drive stays.
    char current = pc::CurrentDriveLetter();
    // With the checks off, a failed ChDir leaves its code for IOResult, which is turned into a
    // message below.
    pc::IoChecksOff off;
    pc::ChDir(target);
    // Kept in a variable because going back to the old drive makes another ChDir, whose result
    // must not replace this one.
    int code = pc::IOResult();
    if (pc::CurrentDriveLetter() != current) {
        pc::ChDir(std::string(1, current) + ":");
        pc::IOResult();
    }
    if (code == 15)
        Say("Invalid drive");
    else if (code == 152)
        SayNotReady(UpperAscii(pc::FExpand(target))[0]);
    else if (code != 0)
        Say("Invalid directory");
}

void ChangeDrive(char letter) {
    if (!pc::DriveExists(letter)) {
        Say("Invalid drive");
        return;
    }
    pc::IoChecksOff off;
    pc::ChDir(std::string(1, letter) + ":");
    int code = pc::IOResult();
    if (code == 152)
        SayNotReady(UpperAscii(std::string(1, letter))[0]);
    else if (code != 0)
        Say("Invalid drive");
}

std::string TwoDigits(int n) {
    char buf[8];
    // The remainder shortens years as well: 1990 gives "90", and day 1 gives "01".
    std::snprintf(buf, sizeof buf, "%02d", n % 100);
    return buf;
}

// A directory line as DOS lists it: "ACAD     EXE     41234   6-01-90  12:00p".
std::string DirLine(const pc::SearchRec& s) {
    std::string name = s.Name.str(), ext;
    // The entries "." and ".." are left whole, since splitting at the dot would leave them without
    // a name.
    if (std::size_t dot = name.find('.'); dot != std::string::npos && name != "." && name != "..") {
        ext = name.substr(dot + 1);
        name.erase(dot);
    }
    char buf[96];
    pc::DateTime t = pc::UnpackTime(s.Time);
    // Twelve-hour clock: 0 gives 12 with "a", 12 gives 12 with "p", and 13 gives 1 with "p".
    int hour = t.Hour % 12 == 0 ? 12 : t.Hour % 12;
    // The padding fills the nine columns of the size field, so <DIR> stands at its left edge while
    // numbers are right-aligned.
    std::string size = (s.Attr & pc::Directory) ? "<DIR>    " : std::to_string(s.Size);
    std::snprintf(buf, sizeof buf, "%-8s %-3s %9s %2d-%s-%s  %2d:%s%c", name.c_str(), ext.c_str(),
                  size.c_str(), t.Month, TwoDigits(t.Day).c_str(), TwoDigits(t.Year).c_str(), hour,
                  TwoDigits(t.Min).c_str(), t.Hour < 12 ? 'a' : 'p');
    return buf;
}

void DoDir(const std::string& args) {
    bool wide = false;
    std::string pattern;
    std::size_t pos = 0;
    for (std::string w = NextWord(args, pos); !w.empty(); w = NextWord(args, pos)) {
        if (UpperAscii(w) == "/W")
            wide = true;
        else if (w[0] != '/')
            pattern = w;
    }
    // Completes what was typed to a search pattern: nothing becomes "*.*", "A:" becomes "A:*.*", a
    // directory gets "\*.*", and "ACAD", without dot or wildcard, becomes "ACAD.*".
    if (pattern.empty() || (pattern.size() == 2 && pattern[1] == ':')) pattern += "*.*";
    else if (IsDirectory(pattern)) pattern = JoinDir(pattern, "*.*");
    else if (pattern.find_first_of(".*?") == std::string::npos) pattern += ".*";
    std::string dir = pc::FExpand(DirectoryOf(pattern).empty() ? std::string(".") : DirectoryOf(pattern));
    // The trailing backslash is dropped except for a root such as "C:\", whose three characters
    // need it.
    if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
    if (!pc::DriveExists(dir[0])) {
        Say("Invalid drive");
        return;
    }
    // A negative amount of free space is taken as a drive that is not ready, and must be caught
    // before the heading is printed.
    if (pc::DiskFree(dir[0] - 'A' + 1) < 0) {
        SayNotReady(dir[0]);
        return;
    }
    Say(std::string(" Volume in drive ") + dir[0] + " has no label");
    Say(" Directory of  " + dir);
    pc::WriteLn();
    pc::SearchRec s;
    int count = 0;
    std::string row;
    for (pc::FindFirst(pattern, pc::Directory | pc::ReadOnly | pc::Archive, s); pc::DosError == 0;
         pc::FindNext(s)) {
        ++count;
        if (wide) {
            std::string n = s.Name.str();
            if (s.Attr & pc::Directory) n = "[" + n + "]";
            // Sixteen columns for each name make five to a row of 80; a 12-character name with its
            // brackets takes 14, so there is still a gap.
            n.resize(16, ' ');
            row += n;
            if (row.size() >= 80) {
                pc::Write(row);  // a full row wraps by itself
                row.clear();
            }
        } else {
            pc::WriteLn(DirLine(s));
        }
    }
    if (!row.empty()) pc::WriteLn(row);
    if (count == 0) {
        Say("File not found");
        return;
    }
    std::int64_t free = pc::DiskFree(dir[0] - 'A' + 1);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%9d File(s) %9lld bytes free", count, static_cast<long long>(free < 0 ? 0 : free));
    Say(buf);
}

void DoType(const std::string& args) {
    std::size_t pos = 0;
    std::string name = NextWord(args, pos);
    std::vector<std::string> lines;
    if (name.empty()) {
        Say("Required parameter missing");
        return;
    }
    if (!ReadTextLines(name, lines)) {
        Say("File not found - " + UpperAscii(name));
        return;
    }
    for (const std::string& l : lines) pc::WriteLn(l);
}

void DoDel(const std::string& args) {
    std::size_t pos = 0;
    std::string pattern = NextWord(args, pos);
    if (pattern.empty()) {
        Say("Required parameter missing");
        return;
    }
    // Naming a directory means all the files in it, and so leads to the question below.
    if (IsDirectory(pattern)) pattern = JoinDir(pattern, "*.*");
    // The directory part is cut off as typed, because the search returns bare names and Erase
    // needs the same prefix in front of them.
    std::string dir = DirectoryOf(pattern);
    std::string mask = pattern.substr(dir.size());
    // Only a mask for all files is asked about; one like "*.BAK" is carried out at once.
    if (mask == "*.*" || mask == "*") {
        EnsureLineStart();
        pc::Write("Are you sure (Y/N)?");
        char c = pc::ReadKey();
        // A special key arrives as 0 followed by a second code. Without this read, that code would
        // be taken as the next key typed.
        if (c == 0) pc::ReadKey();
        pc::WriteLn(std::string(1, c >= 32 ? c : ' '));
        if (c != 'y' && c != 'Y') return;
    }
    // The names are collected before the first file is erased, so that the search does not run
    // over a directory that is changing. Directories are not among the attributes asked for and
    // are left alone.
    std::vector<std::string> names;
    pc::SearchRec s;
    for (pc::FindFirst(pattern, pc::ReadOnly | pc::Archive, s); pc::DosError == 0; pc::FindNext(s))
        names.push_back(s.Name.str());
    if (names.empty()) {
        Say("File not found");
        return;
    }
    pc::IoChecksOff off;
    bool denied = false;
    for (const std::string& n : names) {
        pc::Erase(dir + n);
        // A failure does not stop the loop: the other files are still erased, and one message at
        // the end covers all failures.
        if (pc::IOResult() != 0) denied = true;
    }
    if (denied) Say("Access denied");
}

// PATH alone shows the search path; PATH ; clears it; PATH dirs (or PATH=dirs) sets it.
void DoPath(const std::string& args) {
    // The equal sign is trimmed so that PATH=dirs works, but the semicolon is not, because a lone
    // ";" is the request to clear the path.
    std::string dirs = TrimRight(TrimLeft(args, " \t="));
    if (dirs.empty()) {
        std::string path = pc::GetEnv("PATH");
        Say(path.empty() ? "No Path" : "PATH=" + path);
        return;
    }
    pc::SetEnv("PATH", dirs == ";" ? std::string() : UpperAscii(dirs));
}

// SET alone lists the environment; SET NAME=value sets an entry, SET NAME= removes it.
void DoSet(const std::string& args) {
    std::string text = TrimLeft(args);
    if (TrimRight(text).empty()) {
        for (int i = 1; i <= pc::EnvCount(); ++i) Say(pc::EnvStr(i));
        return;
    }
    std::size_t eq = text.find('=');
    // Without an equal sign the name comes out empty and is refused below, so eq is a real
    // position when the value is cut. The value keeps its blanks: "SET A= B" stores " B".
    std::string name = UpperAscii(TrimRight(text.substr(0, eq == std::string::npos ? 0 : eq)));
    if (name.empty()) {
        Say("Syntax error");
        return;
    }
    pc::SetEnv(name, text.substr(eq + 1));
}

void DoPause() {
    Say("Strike a key when ready . . . ");
    char c = pc::ReadKey();
    if (c == 0) pc::ReadKey();
    pc::WriteLn();
}

void DoGoto(const std::string& args) {
    if (!CurrentBatch) return;
    std::size_t pos = 0;
    // Only eight characters of a label count, so LONGLABEL1 and LONGLABEL2 are the same label. A
    // colon in front of the name is accepted too.
    std::string label = UpperAscii(NextWord(TrimLeft(args, " \t,;=:"), pos)).substr(0, 8);
    // The search starts at the top of the file, so jumps backwards work, and of two equal labels
    // the first is taken.
    for (std::size_t i = 0; i < CurrentBatch->lines.size(); ++i) {
        std::string l = TrimLeft(CurrentBatch->lines[i]);
        if (l.empty() || l[0] != ':') continue;
        std::size_t p = 1;
        if (UpperAscii(NextWord(l, p)).substr(0, 8) == label) {
            CurrentBatch->next = i + 1;
            return;
        }
    }
    Say("Label not found");
    // A missing label ends the batch file, since going on with the next line would run commands
    // that were meant to be jumped over.
    CurrentBatch->ended = true;
}

void Execute(const std::string& line, bool call);

void DoIf(const std::string& args, bool call) {
    std::size_t pos = 0;
    bool negate = false;
    // Remembers where the condition begins, because reading the first word has already moved pos
    // into the text that a string comparison needs whole.
    std::size_t before = pos;
    std::string word = UpperAscii(NextWord(args, pos));
    if (word == "NOT") {
        negate = true;
        before = pos;
        word = UpperAscii(NextWord(args, pos));
    }
    bool holds = false;
    if (word == "ERRORLEVEL") {
        std::string n = NextWord(args, pos);
        if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) {
            Say("Syntax error");
            return;
        }
        // Holds for the given number and anything above it, so with ErrorLevel 2 both 1 and 2
        // hold; batch files must test the highest first. Five digits at most are converted, which
        // keeps stoi within range.
        holds = ErrorLevel >= std::stoi(n.substr(0, 5));
    } else if (word == "EXIST") {
        std::string name = NextWord(args, pos);
        if (name.empty()) {
            Say("Syntax error");
            return;
        }
        pc::SearchRec s;
        // Wildcards are allowed, and one match is enough. The attributes leave out directories, so
        // the name of a directory alone does not count as existing.
        pc::FindFirst(name, pc::ReadOnly | pc::Archive, s);
        holds = pc::DosError == 0;
    } else {
        // string1==string2: the two strings are compared exactly.
        std::size_t eq = args.find("==", before);
        if (eq == std::string::npos) {
            Say("Syntax error");
            return;
        }
        std::string left = TrimRight(TrimLeft(args.substr(before, eq - before)));
        pos = eq + 2;
        while (pos < args.size() && (args[pos] == ' ' || args[pos] == '\t')) ++pos;
        std::size_t b = pos;
        while (pos < args.size() && args[pos] != ' ' && args[pos] != '\t') ++pos;
        std::string right = args.substr(b, pos - b);
        // An empty side is an error, which is why batch files quote a parameter that may be
        // missing: "%1"=="" expands to ""=="", and both sides then hold two quote marks.
        if (left.empty() || right.empty()) {
            Say("Syntax error");
            return;
        }
        holds = left == right;
    }
    std::string command = TrimLeft(args.substr(pos), " \t,;=");
    // With NOT the command runs when the condition fails. The call flag goes along, so that CALL
    // IF ... still calls the batch file.
    if (holds != negate && !command.empty()) Execute(command, call);
}

void DoShift() {
    // Dropping the first entry moves every parameter down by one: %0 becomes the old %1.
    // Parameters beyond the ninth come within reach this way.
    if (CurrentBatch && !CurrentBatch->args.empty()) CurrentBatch->args.erase(CurrentBatch->args.begin());
}

// --- programs ----------------------------------------------------------------------------

void RunProgram(const std::string& name, const std::string& tail, bool call) {
    std::string path = FindProgram(name);
    if (path.empty()) {
        Say("Bad command or file name");
        return;
    }
    if (IsBatchName(path)) {
        std::vector<std::string> args = SplitParameters(tail);
        args.insert(args.begin(), name);
        // Without CALL, a batch file takes the place of the running one: it is only noted here,
        // and RunBatch switches once the line is done. With CALL, or at the prompt, it runs nested
        // and control comes back here.
        if (CurrentBatch && !call) {
            ChainPending = true;
            ChainPath = path;
            ChainArgs = std::move(args);
        } else {
            RunBatch(path, args);
        }
        return;
    }
    OwnScreen();
    pc::Exec(path, tail);
    // If the program could not be started, ErrorLevel keeps the value of the last one that ran.
    if (pc::DosError == 8) {
        Say("Program too big to fit in memory");
    } else if (pc::DosError != 0) {
        Say("Bad command or file name");
    } else {
        ErrorLevel = pc::DosExitCode();
    }
}

struct Internal {
    const char* name;
    int id;
};
enum { Echo, Rem, Cls, Cd, Dir, Type, Del, Pause, Shift, Goto, If, Call, Exit, Path, Set };
// Two names may share one id, as CD and CHDIR do. A new command needs an entry here and a case in
// Execute.
constexpr Internal Internals[] = {
    {"ECHO", Echo}, {"REM", Rem},   {"CLS", Cls},     {"CD", Cd},       {"CHDIR", Cd},
    {"DIR", Dir},   {"TYPE", Type}, {"DEL", Del},     {"ERASE", Del},   {"PAUSE", Pause},
    {"SHIFT", Shift}, {"GOTO", Goto}, {"IF", If},     {"CALL", Call},   {"EXIT", Exit},
    {"PATH", Path}, {"SET", Set},
};

void Execute(const std::string& raw, bool call) {
    // The @ is removed here as well, so "@ECHO OFF" works at the prompt and not only in RunBatch.
    std::string line = TrimLeft(raw, " \t@");
    if (line.empty() || line[0] == ':') return;
    // The command word ends at a delimiter or a switch.
    std::size_t end = 0;
    while (end < line.size() && !IsDelimiter(line[end]) && line[end] != '/') ++end;
    std::string word = UpperAscii(line.substr(0, end));
    // A drive letter changes the drive only when nothing follows it; otherwise the line goes on to
    // be looked up as a command.
    if (word.size() == 2 && word[1] == ':' && word[0] >= 'A' && word[0] <= 'Z' &&
        TrimLeft(line.substr(end)).empty()) {
        ChangeDrive(word[0]);
        return;
    }
    for (const Internal& in : Internals) {
        std::string n = in.name;
        // "CD\", "CD..", "ECHO." are internal commands written together with their argument.
        bool joined = word.size() > n.size() && word.compare(0, n.size(), n) == 0 &&
                      (word[n.size()] == '\\' || word[n.size()] == '.');
        if (word != n && !joined) continue;
        // Cut by the length of the table name, not of the word, so "CD.." passes ".." on and
        // "DIR/W" passes "/W".
        std::string args = line.substr(n.size());
        switch (in.id) {
        case Echo: DoEcho(args); return;
        case Rem: return;
        case Cls: pc::ClrScr(); return;
        case Cd: DoCd(args); return;
        case Dir: DoDir(args); return;
        case Type: DoType(args); return;
        case Del: DoDel(args); return;
        case Pause: DoPause(); return;
        case Shift: DoShift(); return;
        case Goto: DoGoto(args); return;
        case If: DoIf(args, call); return;
        // The flag travels down to RunProgram, where it makes a batch file run nested instead of
        // replacing the caller.
        case Call: Execute(TrimLeft(args, " \t,;="), true); return;
        case Path: DoPath(args); return;
        case Set: DoSet(args); return;
        case Exit:
            // Ending the current batch file alone would return to the one that called it; this
            // flag stops the loop of every RunBatch above as well.
            ExitRequested = true;
            if (CurrentBatch) CurrentBatch->ended = true;
            return;
        }
    }
    RunProgram(line.substr(0, end), line.substr(end), call);
}

bool LoadBatch(Batch& b, const std::string& path, const std::vector<std::string>& args) {
    // All the fields are set anew because RunBatch loads a following batch file into the same
    // Batch, whose position and parameters belong to the old one.
    b.path = path;
    b.args = args;
    b.next = 0;
    b.ended = false;
    if (ReadTextLines(path, b.lines)) return true;
    Say("Batch file missing");
    return false;
}

}  // namespace

std::string PromptText() {
    std::string prompt = pc::GetEnv("PROMPT");
    if (prompt.empty()) prompt = "$P$G";
    std::string out;
    for (std::size_t i = 0; i < prompt.size(); ++i) {
        // A $ as the last character has no code after it and is shown as it is.
        if (prompt[i] != '$' || i + 1 >= prompt.size()) {
            out += prompt[i];
            continue;
        }
        char c = UpperAscii(std::string(1, prompt[++i]))[0];
        std::string dir;
        switch (c) {
        case 'P': pc::GetDir(0, dir); out += dir; break;
        case 'G': out += '>'; break;
        case 'L': out += '<'; break;
        case 'B': out += '|'; break;
        case 'Q': out += '='; break;
        case 'N': out += pc::CurrentDriveLetter(); break;
        case '_': out += "\r\n"; break;
        case '$': out += '$'; break;
        // An unknown code vanishes together with its $.
        default: break;
        }
    }
    return out;
}

std::vector<std::string> SplitParameters(const std::string& tail) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (std::string w = NextWord(tail, pos); !w.empty(); w = NextWord(tail, pos)) out.push_back(w);
    return out;
}

std::string ExpandBatchLine(const std::string& line, const std::vector<std::string>& args) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '%') {
            out += line[i];
            continue;
        }
        if (i + 1 >= line.size()) break;  // a lone % at the end is dropped
        char c = line[i + 1];
        if (c == '%') {
            out += '%';
            ++i;
        } else if (c >= '0' && c <= '9') {
            std::size_t n = static_cast<std::size_t>(c - '0');
            // A parameter that was not given expands to nothing: "TYPE %1" with only %0 present
            // becomes "TYPE ".
            if (n < args.size()) out += args[n];
            ++i;
        } else if (std::size_t close = line.find('%', i + 1); close != std::string::npos) {
            // The name between the two signs is looked up in upper case, and a variable that is
            // not set leaves nothing. A % with no partner later in the line is dropped, so "50%
            // OFF" becomes "50 OFF".
            out += pc::GetEnv(UpperAscii(line.substr(i + 1, close - i - 1)));
            i = close;
        }
        // otherwise the % is dropped
    }
    return out;
}

// Lines from here are not expanded: parameters and %NAME% are replaced only in RunBatch.
void ExecuteLine(const std::string& line) { Execute(line, false); }

void RunBatch(const std::string& dosPath, const std::vector<std::string>& args) {
    Batch b;
    // Returning here is harmless to the caller's state, as CurrentBatch and EchoOn have not been
    // touched yet.
    if (!LoadBatch(b, dosPath, args)) return;
    Batch* outer = CurrentBatch;
    bool echoBefore = EchoOn;
    CurrentBatch = &b;
    while (!b.ended && !ExitRequested && b.next < b.lines.size()) {
        // Advanced before the line runs, so that a GOTO in it has the last word on where to
        // continue.
        std::string raw = b.lines[b.next++];
        std::string stripped = TrimLeft(raw);
        if (stripped.empty() || stripped[0] == ':') continue;
        bool quiet = stripped[0] == '@';
        std::string line = ExpandBatchLine(raw, b.args);
        // The line is echoed after expansion, with the prompt in front, just before it runs; so
        // ECHO OFF itself still appears unless it begins with @.
        if (EchoOn && !quiet) Say(PromptText() + TrimLeft(line));
        Execute(line, false);
        if (ChainPending) {
            ChainPending = false;
            // ChainPending is set only together with a new ChainPath and ChainArgs.
            std::string path = std::move(ChainPath);  // NOLINT(clang-analyzer-cplusplus.Move)
            std::vector<std::string> chainArgs = std::move(ChainArgs);  // NOLINT(clang-analyzer-cplusplus.Move)
            // The new file is loaded over the old one in b, so the rest of the old file is given
            // up and chains do not nest. If this batch was called, its caller goes on after the
            // last file of the chain.
            if (!LoadBatch(b, path, chainArgs)) break;
        }
    }
    CurrentBatch = outer;
    // ECHO OFF lasts as long as the batch file that gave it (and those it handed on to).
    if (!outer) EchoOn = echoBefore;
}
