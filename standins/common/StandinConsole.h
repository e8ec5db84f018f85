// Console and file helpers shared by the command interpreter and the drawing editor.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// ASCII a-z to A-Z, as DOS upper-cases names.
std::string UpperAscii(std::string_view s);

// Reads a line typed on the console, echoing it: printable characters are taken up to
// maxLength, Backspace takes the last one back, Esc drops the whole line (a backslash and a
// fresh line, as DOS shows it), Enter ends the line (the cursor goes to the next line).
// Extended keys are passed over.
std::string ReadConsoleLine(std::size_t maxLength);

// Writes a line end unless the cursor already stands in the window's first column.
void EnsureLineStart();

// Reads a DOS text file whole into lines (CR LF or LF ends, Ctrl-Z ends the text, lines cut
// at 255 characters). False when the file cannot be opened; nothing stops the program.
bool ReadTextLines(const std::string& dosName, std::vector<std::string>& lines);

// The directory part of a DOS path with its closing backslash ("C:\ACAD\" of
// "C:\ACAD\ACAD.EXE"), empty when it has none.
std::string DirectoryOf(const std::string& dosPath);
