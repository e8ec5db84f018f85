// KEYSHOW: opens a framed box and lists the codes of the keys it reads, one line per key
// (an extended key as "0 SCAN"), newest at the bottom. Upper-case Q ends it.
// "KEYSHOW /ECHO WORD..." only writes each word as a line at the cursor and ends, as a
// program that stops with a usage line does. "KEYSHOW /KEEP" draws its box over the screen
// as it finds it instead of clearing it first. "KEYSHOW /FAIL" stops with run-time error 162
// at the first key, as a program does on an I/O failure that it does not handle.
// "KEYSHOW /BYE" sets the video mode again after Q and writes two closing lines, as a
// program does that leaves a last message on the DOS screen.
#include <string>

#include "Platform.h"
#include "runtime/IoResult.h"
#include "video/Crt.h"

namespace {

std::string ExtendedName(int scan) {
    static const char* const Alt1 = "QWERTYUIOP";
    static const char* const Alt2 = "ASDFGHJKL";
    static const char* const Alt3 = "ZXCVBNM";
    if (scan >= 59 && scan <= 68) return "F" + std::to_string(scan - 58);
    if (scan >= 16 && scan <= 25) return std::string("Alt-") + Alt1[scan - 16];
    if (scan >= 30 && scan <= 38) return std::string("Alt-") + Alt2[scan - 30];
    if (scan >= 44 && scan <= 50) return std::string("Alt-") + Alt3[scan - 44];
    switch (scan) {
        case 15: return "Shift-Tab";
        case 71: return "Home";
        case 72: return "Up";
        case 73: return "PgUp";
        case 75: return "Left";
        case 77: return "Right";
        case 79: return "End";
        case 80: return "Down";
        case 81: return "PgDn";
        case 82: return "Ins";
        case 83: return "Del";
        default: return "?";
    }
}

std::string CharName(unsigned char c) {
    switch (c) {
        case 8: return "BS";
        case 9: return "Tab";
        case 13: return "Enter";
        case 27: return "Esc";
        case 32: return "Space";
        default: break;
    }
    if (c >= 1 && c <= 26) return std::string("Ctrl-") + static_cast<char>('A' + c - 1);
    return std::string("'") + static_cast<char>(c) + "'";
}

void Frame(int x1, int y1, int x2, int y2) {
    pc::GotoXY(x1, y1);
    pc::Write(static_cast<char>(201));
    pc::Write(std::string(x2 - x1 - 1, static_cast<char>(205)));
    pc::Write(static_cast<char>(187));
    for (int y = y1 + 1; y < y2; ++y) {
        pc::GotoXY(x1, y);
        pc::Write(static_cast<char>(186));
        pc::GotoXY(x2, y);
        pc::Write(static_cast<char>(186));
    }
    pc::GotoXY(x1, y2);
    pc::Write(static_cast<char>(200));
    pc::Write(std::string(x2 - x1 - 1, static_cast<char>(205)));
    pc::GotoXY(x2, y2);
    pc::Write(static_cast<char>(188));
}

}  // namespace

int main(int argc, char** argv) {
    pc::Startup(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "/ECHO") {
        for (int i = 2; i < argc; ++i) pc::WriteLn(argv[i]);
        pc::Halt(0);
    }
    pc::SetCursorShape(0x20, 0);
    bool keep = argc > 1 && std::string(argv[1]) == "/KEEP";
    pc::SetTextAttr(0x07);
    if (!keep) pc::ClrScr();
    bool mono = pc::VideoMode() == 7;
    pc::SetTextAttr(mono ? 0x70 : 0x30);
    pc::GotoXY(1, 1);
    pc::Write(" KEYSHOW");
    pc::ClrEol();
    pc::SetTextAttr(mono ? 0x0F : 0x1F);
    pc::Window(1, 1, 80, 25);
    pc::SetTextAttr(mono ? 0x07 : 0x1F);
    Frame(20, 4, 60, 20);
    pc::GotoXY(22, 4);
    pc::SetTextAttr(mono ? 0x0F : 0x1E);
    pc::Write(" Key codes ");
    pc::SetTextAttr(mono ? 0x87 : 0x9E);
    pc::Write("*");
    pc::SetTextAttr(mono ? 0x70 : 0x4F);
    pc::GotoXY(1, 25);
    pc::Write(" Q ends ");
    pc::Window(21, 5, 59, 19);
    pc::SetTextAttr(mono ? 0x07 : 0x1F);
    pc::ClrScr();
    bool fail = argc > 1 && std::string(argv[1]) == "/FAIL";
    // /BUSY: after the first key, a loop that never calls the layer again.
    bool busy = argc > 1 && std::string(argv[1]) == "/BUSY";
    int count = 0;
    for (;;) {
        char c = pc::ReadKey();
        if (fail) pc::RunError(162);
        if (busy)
            for (unsigned long n = 0;; ++n) asm volatile("" : "+r"(n));
        if (c == 'Q') break;
        std::string line;
        if (c == 0) {
            int scan = static_cast<unsigned char>(pc::ReadKey());
            line = "0 " + std::to_string(scan) + "  " + ExtendedName(scan);
        } else {
            auto u = static_cast<unsigned char>(c);
            line = std::to_string(u) + "  " + CharName(u);
        }
        if (count > 0) pc::WriteLn();
        pc::Write(line);
        ++count;
    }
    if (argc > 1 && std::string(argv[1]) == "/BYE") {
        pc::SetVideoMode(pc::VideoMode());
        pc::WriteLn("Goodbye from KEYSHOW");
        pc::WriteLn("  second line");
    }
    pc::Halt(0);
}
