// The drawing editor: a line-mode stand-in for AutoCAD on the console.
//
// Row 1 shows the open drawing and the current directory; rows 2-25 scroll the dialogue.
// Commands at "Command: ": END, SAVE, QUIT, INSERT, SCRIPT, the external commands of
// ACAD.PGP (run through COMSPEC /C with AutoCAD's marker entry in their environment), the
// commands that ACAD.LSP defines, a LISP expression typed in parentheses, and ? for the list.
// A leading dot (.END) asks for the built-in command. Scripts answer prompts word by word:
// each blank and each line end is one Enter.
#pragma once

#include <string>
#include <vector>

// AutoCAD's marker entry, put into the environment of every program the editor starts.
extern const char* const AcadMarkerEntry;

// One line of ACAD.PGP: name, DOS command, memory, prompt, return code.
struct PgpEntry {
    std::string name, command, prompt;
    long memory = 0;
    int returnCode = 0;
};
// Parses the external-command lines (comments after ";", blank and short lines skipped).
std::vector<PgpEntry> ParsePgp(const std::vector<std::string>& lines);

// Words of a script or a typed line: the next answer from `text` at `pos`. A blank or a line
// end ends a word (two blanks give an empty answer between them); `wholeLine` takes the rest
// of the line, blanks included. False when the text is used up.
bool NextScriptWord(const std::string& text, std::size_t& pos, bool wholeLine, std::string& word);

// Runs the editor on the drawing named on the command line ("" for a new, unnamed one) until
// it ends; the exit code.
int RunEditor(const std::string& drawing);
