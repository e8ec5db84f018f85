/*
 * Reads a typed console line key by key, moves the cursor to a fresh line, reads a whole text file
 * and does two small string jobs on DOS names. The functions share no variables; the console and
 * file ones work through the pc runtime's screen, keyboard and I/O result. A typed line is echoed
 * as it grows, so text and screen change together.
 */
#include "StandinConsole.h"

#include "dos/Dos.h"
#include "video/Crt.h"

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string ReadConsoleLine(std::size_t maxLength) {
    std::string line;
    for (;;) {
        char c = pc::ReadKey();
        if (c == 0) {
            pc::ReadKey();  // the scan code of an extended key
            continue;
        }
        if (c == '\r') {
            pc::WriteLn();
            return line;
        }
        if (c == 8) {
            if (!line.empty()) {
                line.pop_back();
                pc::Write("\b \b");
            }
            continue;
        }
        if (c == 27) {
            pc::WriteLn("\\");
            line.clear();
            continue;
        }
        if (static_cast<unsigned char>(c) < 32) continue;
        // A full line still takes Backspace, Esc and Enter; only further characters are dropped.
        if (line.size() >= maxLength) continue;
        line += c;
        pc::Write(c);
    }
}

void EnsureLineStart() {
    if (pc::WhereX() != 1) pc::WriteLn();
}

bool ReadTextLines(const std::string& dosName, std::vector<std::string>& lines) {
    pc::IoChecksOff off;
    lines.clear();
    pc::DosText t;
    pc::Assign(t, dosName);
    pc::Reset(t);
    if (pc::IOResult() != 0) return false;
    while (!pc::Eof(t)) {
        std::string line;
        pc::ReadLn(t, line, 255);
        if (pc::IOResult() != 0) break;
        lines.push_back(line);
    }
    pc::Close(t);
    pc::IOResult();
    return true;
}

std::string DirectoryOf(const std::string& dosPath) {
    std::size_t p = dosPath.find_last_of("\\/:");
    return p == std::string::npos ? std::string() : dosPath.substr(0, p + 1);
}
