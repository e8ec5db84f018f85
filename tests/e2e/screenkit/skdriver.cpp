// A small program that starts ScreenKit as the suite's programs do and runs one named
// scenario on it, so that the end-to-end tests can drive the library with a key script and
// real drives. It prints one result line to standard output.
//
//   skdriver copy SOURCE DESTINATION      FileCopy, prints "result 0|1"
//   skdriver trydrive LETTER              TryDrive in an "Enter New Drive" box, prints the
//                                         result and the current directory before and after
//   skdriver edit TEXT [wild]             EditLine in the standard box, prints text and LastKey
//   skdriver error CODE                   ReportError shown, prints the result
//   skdriver box                          OpenBox with "Cancel", a key, RestoreScreen, a key
//   skdriver exists NAME...               FileExists of each name, one line each
//   skdriver subdir PATTERN...               HasSubdirectory of each pattern, one line each
#include <cstdlib>
#include <iostream>
#include <string>

#include "Platform.h"
#include "ScreenKit.h"
#include "dos/Dos.h"
#include "video/Crt.h"

namespace {

// The suite's start-up order for the library.
void StartLibrary() {
    StartScreenKit();
    ScreenRows = 25;
    ScreenStackTop = 1;
    ListHeight = ScreenRows - 6;
    CurrentWindow = 0;
    InitWindowTable();
}

// A recognisable screen below the boxes: row r is filled with the letter 'a' + r - 1 in the
// normal colours, and the last row holds a status line with "Exit" at column 45.
void PaintBackground() {
    UseNormalColours();
    SelectWindow(0);
    pc::ClrScr();
    for (int row = 1; row < ScreenRows; ++row)
        WriteAt(1, row, NoNumber, std::string(80, static_cast<char>('a' + (row - 1) % 26)));
    WriteAt(45, ScreenRows, NoNumber, "Exit");
    SelectWindow(1);
}

std::string Current() {
    std::string dir;
    pc::GetDir(0, dir);
    return dir;
}

int Usage() {
    std::cout << "usage: skdriver copy|trydrive|edit|error|box|exists|subdir ...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    pc::Startup(argc, argv);
    StartLibrary();
    PaintBackground();
    if (argc < 2) return Usage();
    const std::string scenario = argv[1];
    auto arg = [&](int i) { return i < argc ? std::string(argv[i]) : std::string(); };

    if (scenario == "copy") {
        const bool ok = FileCopy(arg(2), arg(3));
        std::cout << "result " << ok << "\n";
    } else if (scenario == "trydrive") {
        const std::string before = Current();
        OpenBox(21, 10, 50, 13, "Enter New Drive", true);
        const bool ok = TryDrive(arg(2).empty() ? '\r' : arg(2)[0]);
        std::cout << "result " << ok << " before " << before << " after " << Current() << "\n";
    } else if (scenario == "edit") {
        BoundedString<12> text = arg(2);
        OpenBox(21, 10, 50, 13, "Enter Name:", true);
        EditLine(21, 10, 50, 13, text, 12, arg(3) == "wild");
        std::cout << "text [" << text.view() << "] lastkey " << static_cast<int>(LastKey) << "\n";
        pc::ReadKey();  // the box stays up until a key, for a snapshot of the editor's end
        RestoreScreen();
    } else if (scenario == "error") {
        const bool shown = ReportError(static_cast<std::uint16_t>(std::atoi(arg(2).c_str())), true);
        std::cout << "result " << shown << "\n";
        pc::ReadKey();
    } else if (scenario == "box") {
        OpenBox(21, 10, 50, 13, "Title", true);
        pc::ReadKey();
        RestoreScreen();
        SelectWindow(1);
        pc::ReadKey();
    } else if (scenario == "exists" || scenario == "subdir") {
        for (int i = 2; i < argc; ++i) {
            const bool yes = scenario == "exists" ? FileExists(argv[i]) : HasSubdirectory(argv[i]);
            std::cout << scenario << " " << argv[i] << " " << yes << "\n";
        }
    } else {
        return Usage();
    }
    std::cout.flush();
    pc::Halt(0);
}
