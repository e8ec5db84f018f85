#include "Editor.h"

#include <algorithm>

#include "Lisp.h"
#include "StandinConsole.h"
#include "dos/Dos.h"
#include "video/Crt.h"

const char* const AcadMarkerEntry = "ACAD\r\n=!";

namespace {

// --- where answers come from -------------------------------------------------------------

// A source of answers: words of a script (or of a typed line), or the arguments of a LISP
// (command ...) call, one answer each.
struct Answers {
    std::string text;
    std::size_t pos = 0;
    std::vector<std::string> words;  // LISP arguments, when text is not used
    std::size_t next = 0;
    bool lisp = false;
    bool Pending() const { return lisp ? next < words.size() : pos < text.size(); }
};

std::vector<Answers> LispAnswers;  // innermost call last
Answers Script;                    // the running script (one at a time; SCRIPT replaces it)
std::string ScriptName;
Answers Typed;                     // the rest of a line typed at the keyboard
bool Echo = true;                  // answers from scripts are shown after their prompts

std::string DrawingName;  // as opened, upper case, without extension ("C:\ACAD\DWG\HOUSE")
bool DrawingIsNew = false;
bool EditorEnded = false;
std::string ProgramDir;    // ACAD.EXE's directory, where its support files also are
std::vector<PgpEntry> Pgp;

void Show(const std::string& text) {
    EnsureLineStart();
    pc::WriteLn(text);
}

// The first row: the drawing and the current directory.
void DrawStatus() {
    std::string dir;
    pc::GetDir(0, dir);
    std::string line = " AutoCAD   Drawing: " + (DrawingName.empty() ? std::string("(none)") : DrawingName) +
                       "   Directory: " + dir;
    line.resize(pc::ScreenColumns, ' ');
    std::uint16_t* v = pc::VideoMemory();
    for (int i = 0; i < pc::ScreenColumns; ++i)
        v[i] = static_cast<std::uint16_t>(0x70 << 8 | static_cast<unsigned char>(line[static_cast<std::size_t>(i)]));
}

// After a child program the screen is the child's: the status row again, and the dialogue
// goes on in its own rows.
void TakeScreenBack() {
    if (pc::CursorRow() < 2)
        pc::SetCursorPosition(1, 2);
    else
        EnsureLineStart();
    DrawStatus();
}

bool AnswerWaiting() {
    for (auto it = LispAnswers.rbegin(); it != LispAnswers.rend(); ++it)
        if (it->Pending()) return true;
    return Script.Pending() || Typed.Pending();
}

// Shows the prompt and takes the next answer: from the innermost LISP call that still has
// arguments, else from the running script, else from the keyboard.
std::string Ask(const std::string& prompt, bool wholeLine = false) {
    std::string word;
    for (auto it = LispAnswers.rbegin(); it != LispAnswers.rend(); ++it) {
        if (!it->Pending()) continue;
        return it->words[it->next++];  // LISP runs its commands quietly (CMDECHO 0)
    }
    if (Script.Pending()) {
        NextScriptWord(Script.text, Script.pos, wholeLine, word);
        if (Echo) Show(prompt + word);
        return word;
    }
    if (Typed.Pending()) {
        NextScriptWord(Typed.text, Typed.pos, wholeLine, word);
        Show(prompt + word);
        return word;
    }
    EnsureLineStart();
    pc::Write(prompt);
    std::string line = ReadConsoleLine(255);
    Typed.text = line;
    Typed.pos = 0;
    if (line.empty()) return {};
    NextScriptWord(Typed.text, Typed.pos, wholeLine || line[0] == '(', word);
    return word;
}

// --- files -------------------------------------------------------------------------------

bool FileExists(const std::string& name) {
    std::uint16_t attr = 0;
    pc::GetFAttr(name, attr);
    return pc::DosError == 0 && (attr & pc::Directory) == 0;
}

// A support file: in the current directory, else in the editor's own.
std::string FindSupportFile(const std::string& name) {
    if (FileExists(name)) return name;
    bool hasDir = name.find_first_of("\\/:") != std::string::npos;
    if (!hasDir && !ProgramDir.empty() && FileExists(ProgramDir + name)) return ProgramDir + name;
    return {};
}

std::string WithExtension(std::string name, const std::string& ext) {
    std::size_t slash = name.find_last_of("\\/:");
    std::size_t dot = name.find('.', slash == std::string::npos ? 0 : slash + 1);
    if (dot == std::string::npos) name += ext;
    return name;
}

std::string WithoutExtension(std::string name) {
    std::size_t slash = name.find_last_of("\\/:");
    std::size_t dot = name.find('.', slash == std::string::npos ? 0 : slash + 1);
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

std::string LastPart(const std::string& name) {
    std::size_t slash = name.find_last_of("\\/:");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The drawing editor keeps no drawing of its own: a drawing saved for the first time gets
// a small file of its name, so that it is there to be found afterwards; a drawing file that
// exists is left as it is.
void SaveDrawing(const std::string& name) {
    std::string file = WithExtension(name, ".DWG");
    if (!FileExists(file)) {
        pc::IoChecksOff off;
        pc::DosText t;
        pc::Assign(t, file);
        pc::Rewrite(t);
        pc::WriteLn(t, "AC1009 drawing " + LastPart(WithoutExtension(UpperAscii(name))));
        pc::Close(t);
        if (pc::IOResult() != 0) {
            Show("Error writing drawing file " + UpperAscii(file));
            return;
        }
    }
    Show("Drawing " + UpperAscii(WithoutExtension(name)) + " saved");
}

void LoadAcadLsp() {
    LispReset();
    std::string lsp = FindSupportFile("ACAD.LSP");
    if (lsp.empty()) return;
    LispLoadFile(lsp);
    std::vector<std::string> commands = LispCommands();
    std::string list;
    for (const std::string& c : commands) list += (list.empty() ? "" : ", ") + c;
    Show("ACAD.LSP loaded" + (list.empty() ? std::string() : ": " + list));
}

void LoadPgp() {
    Pgp.clear();
    std::string file = FindSupportFile("ACAD.PGP");
    std::vector<std::string> lines;
    if (!file.empty() && ReadTextLines(file, lines)) Pgp = ParsePgp(lines);
}

// Opens a drawing: `existing` asks for the drawing file to be there.
bool OpenDrawing(const std::string& name, bool existing) {
    std::string upper = UpperAscii(WithoutExtension(name));
    bool there = FileExists(WithExtension(name, ".DWG"));
    if (existing && !there) {
        Show("Drawing file " + WithExtension(upper, ".DWG") + " not found");
        return false;
    }
    DrawingName = upper;
    DrawingIsNew = !there;
    DrawStatus();
    Show(DrawingIsNew ? "New drawing " + upper + " started" : "Drawing " + upper + " opened");
    std::string dir;
    pc::GetDir(0, dir);
    Show("Current directory " + dir);
    LoadPgp();
    LoadAcadLsp();
    return true;
}

// After END and QUIT: the main menu takes its choice (0 leave, 1 new drawing, 2 existing
// drawing) from the script; with nothing more to answer it, the editor ends.
void MainMenu() {
    DrawingName.clear();
    DrawStatus();
    while (AnswerWaiting()) {
        std::string choice = Ask("Enter selection: ");
        if (choice == "0") break;
        if (choice == "1" || choice == "2") {
            std::string name = Ask(choice == "1" ? "Enter NAME of new drawing: " : "Enter NAME of drawing: ");
            if (!name.empty() && OpenDrawing(name, choice == "2")) return;
            continue;
        }
        Show("Invalid selection");
    }
    Show("AutoCAD ends");
    EditorEnded = true;
}

// --- commands ----------------------------------------------------------------------------

void RunExternal(const PgpEntry& e) {
    std::string command = e.command;
    if (!e.prompt.empty()) {
        bool whole = e.prompt[0] == '*';
        std::string answer = Ask(whole ? e.prompt.substr(1) : e.prompt, whole);
        if (!answer.empty()) command += (command.empty() ? "" : " ") + answer;
    }
    std::string comspec = pc::GetEnv("COMSPEC");
    // Only a DOS command interpreter is given the command line; COMSPEC naming anything else
    // (a host shell, when none is set) is refused.
    std::string ext = comspec.size() >= 4 ? UpperAscii(comspec.substr(comspec.size() - 4)) : "";
    if (ext != ".COM" && ext != ".EXE") {
        Show("Shell error: COMSPEC (" + comspec + ") is not a DOS command interpreter");
        return;
    }
    EnsureLineStart();
    pc::Exec(comspec, command.empty() ? std::string() : "/C " + command, {AcadMarkerEntry});
    int code = pc::DosExitCode();
    int error = pc::DosError;
    TakeScreenBack();
    if (error != 0)
        Show("Shell error: cannot start " + comspec + " (DOS error " + std::to_string(error) + ")");
    else
        Show("External command " + UpperAscii(e.name) + " ended (exit code " + std::to_string(code) + ")");
}

void RunScript() {
    std::string name = Ask("Script file <" + LastPart(DrawingName) + ">: ");
    if (name.empty()) name = DrawingName;
    std::string file = WithExtension(name, ".SCR");
    std::vector<std::string> lines;
    if (!ReadTextLines(file, lines)) {
        Show("Can't open script file " + UpperAscii(file));
        return;
    }
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    Script = Answers{};
    Script.text = text;
    ScriptName = UpperAscii(file);
    for (char& c : ScriptName)
        if (c == '/') c = '\\';
    Show("Running script " + ScriptName);
}

void Insert() {
    std::string name = Ask("Block name (or ?): ");
    if (name.empty()) return;
    bool exploded = name[0] == '*';
    if (exploded) name.erase(0, 1);
    std::string file = WithExtension(name, ".DWG");
    if (!FileExists(file)) {
        Show("Drawing file " + UpperAscii(file) + " not found");
        return;
    }
    Show("Block " + UpperAscii(LastPart(WithoutExtension(name))) + " inserted" + (exploded ? " (exploded)" : ""));
}

void ListCommands() {
    std::string line = "END  SAVE  QUIT  INSERT  SCRIPT";
    for (const PgpEntry& e : Pgp) line += "  " + UpperAscii(e.name);
    for (const std::string& c : LispCommands()) line += "  " + c;
    Show(line);
}

void RunLispLine(const std::string& text) {
    std::vector<LispValue> forms;
    if (!LispRead(text, forms)) return;
    LispValue last;
    if (LispEvalAll(forms, &last)) Show(LispToString(last, true));
}

void Dispatch(const std::string& word) {
    if (word.empty()) return;
    if (word[0] == '(') {
        RunLispLine(word);
        return;
    }
    bool builtIn = word[0] == '.';
    std::string name = UpperAscii(builtIn ? word.substr(1) : word);
    if (name == "END") {
        SaveDrawing(DrawingName);
        MainMenu();
    } else if (name == "SAVE") {
        std::string as = Ask("File name <" + LastPart(DrawingName) + ">: ");
        SaveDrawing(as.empty() ? DrawingName : as);
    } else if (name == "QUIT") {
        std::string yes = UpperAscii(Ask("Really want to discard all changes to drawing? "));
        if (yes == "Y" || yes == "YES") {
            Show("Drawing " + DrawingName + " discarded");
            MainMenu();
        }
    } else if (name == "INSERT") {
        Insert();
    } else if (name == "SCRIPT") {
        RunScript();
    } else if (name == "?" || name == "HELP") {
        ListCommands();
    } else if (auto it = std::find_if(Pgp.begin(), Pgp.end(),
                                      [&](const PgpEntry& e) { return UpperAscii(e.name) == name; });
               it != Pgp.end()) {
        RunExternal(*it);
    } else if (!builtIn && LispHasCommand(name)) {
        LispRunCommand(name);
    } else {
        Show("Unknown command.  Type ? for list of commands.");
    }
}

// (command ...) of LISP: its arguments answer the command prompt and the prompts after it.
void LispCommand(const std::vector<std::string>& words) {
    if (words.empty()) return;  // (command) cancels: nothing is under way
    Answers a;
    a.lisp = true;
    a.words = words;
    LispAnswers.push_back(a);
    std::size_t level = LispAnswers.size();
    while (!EditorEnded && LispAnswers[level - 1].Pending()) {
        Answers& mine = LispAnswers[level - 1];
        Dispatch(mine.words[mine.next++]);
    }
    LispAnswers.resize(level - 1);
}

std::string GetVar(const std::string& name) {
    if (name == "DWGNAME") return DrawingName;
    if (name == "DWGPREFIX") {
        std::string dir;
        pc::GetDir(0, dir);
        return dir.back() == '\\' ? dir : dir + "\\";
    }
    return {};
}

}  // namespace

std::vector<PgpEntry> ParsePgp(const std::vector<std::string>& lines) {
    std::vector<PgpEntry> out;
    for (std::string line : lines) {
        if (std::size_t semi = line.find(';'); semi != std::string::npos) line.erase(semi);
        std::vector<std::string> f;
        std::size_t p = 0;
        for (;;) {
            std::size_t c = line.find(',', p);
            f.push_back(line.substr(p, c == std::string::npos ? std::string::npos : c - p));
            if (c == std::string::npos) break;
            p = c + 1;
        }
        if (f.size() < 5) continue;
        std::size_t b = f[0].find_first_not_of(" \t");
        if (b == std::string::npos) continue;
        PgpEntry e;
        e.name = f[0].substr(b);
        e.name.erase(e.name.find_last_not_of(" \t") + 1);
        e.command = f[1];
        e.memory = std::strtol(f[2].c_str(), nullptr, 10);
        e.prompt = f[3];
        e.returnCode = static_cast<int>(std::strtol(f[4].c_str(), nullptr, 10));
        out.push_back(e);
    }
    return out;
}

bool NextScriptWord(const std::string& text, std::size_t& pos, bool wholeLine, std::string& word) {
    word.clear();
    if (pos >= text.size()) return false;
    while (pos < text.size()) {
        char c = text[pos];
        if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos, c = '\n';
        ++pos;
        if (c == '\n' || (c == ' ' && !wholeLine)) break;
        word += c;
    }
    return true;
}

int RunEditor(const std::string& drawing) {
    ProgramDir = DirectoryOf(pc::ParamStr(0));
    TheLispHost.command = LispCommand;
    TheLispHost.getvar = GetVar;
    TheLispHost.print = [](const std::string& text) { pc::Write(text); };
    TheLispHost.findFile = [](const std::string& name) { return FindSupportFile(WithExtension(name, ".LSP")); };

    pc::Window(1, 1, pc::ScreenColumns, pc::ScreenLines);
    pc::SetTextAttr(0x07);
    pc::ClrScr();
    pc::Window(1, 2, pc::ScreenColumns, pc::ScreenLines);
    OpenDrawing(drawing.empty() ? "UNNAMED" : drawing, false);
    Show("Type ? for the list of commands, QUIT to leave.");
    while (!EditorEnded) {
        if (!Script.Pending() && !ScriptName.empty()) {
            Show("Script " + ScriptName + " done");
            ScriptName.clear();
        }
        // A LISP expression is one answer, blanks and all.
        const Answers& src = Script.Pending() ? Script : Typed;
        bool lispNext = src.Pending() && src.text[src.pos] == '(';
        Dispatch(Ask("Command: ", lispNext));
    }
    return 0;
}
