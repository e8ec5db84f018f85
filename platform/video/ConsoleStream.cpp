// A program's standard output stream (std::cout) is the PC's console where it is not
// redirected, as a DOS program's standard output is the CON device: its text is written at
// the cursor like the console's own writes, so that it reaches the terminal only through the
// frames (text written to the terminal directly would stay there unknown to them). Not
// redirected means: the terminal, or the output of a parent that owns the screen (the
// command interpreter redirects nothing; headless, that is the parent's screen too). Before
// the program takes the screen over, console text also goes to standard output as lines.
// Besides, the lines that the layer itself shows on the console (the start's warnings).
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <streambuf>
#include <string>

#include "Internal.h"
#include "machine/Cp437.h"
#include "video/Crt.h"
#include "video/ScreenInternal.h"

namespace pc::detail {
namespace {

class ConsoleBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        char ch = traits_type::to_char_type(c);
        xsputn(&ch, 1);
        return c;
    }
    // A line end of text output is CR LF on the console.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::string text;
        text.reserve(static_cast<std::size_t>(n));
        for (std::streamsize i = 0; i < n; ++i) {
            if (s[i] == '\n') text += '\r';
            text += s[i];
        }
        pc::Write(text);
        return n;
    }
};

}  // namespace

void WriteLinesOnConsole(const std::vector<std::string>& lines) {
    for (const std::string& utf8 : lines) {
        std::string line;
        for (std::size_t i = 0; i < utf8.size();) {
            int code = cp437::CodeOf(static_cast<char32_t>(std::max(0L, cp437::DecodeUtf8(utf8, i))));
            line += static_cast<char>(code < 32 ? '?' : code);
        }
        pc::WriteLn(line);
    }
}

void StandardOutputToConsole() {
    if (!isatty(STDOUT_FILENO) && !TakenOver()) return;
    // Never destroyed: the stream is flushed at exit after the statics made later are gone.
    static ConsoleBuffer* buffer = new ConsoleBuffer;
    std::cout.rdbuf(buffer);
}

}  // namespace pc::detail
