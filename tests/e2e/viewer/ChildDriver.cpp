// Draws a screen full of characters in many attributes, puts the cursor at column 17, row 9,
// runs the DOS program argv[1] with the command tail argv[2], then waits for a key and ends
// with the child's exit code.
#include <string>

#include "Platform.h"
#include "dos/Dos.h"
#include "video/Crt.h"

int main(int argc, char** argv) {
    pc::Startup(argc, argv);
    std::uint16_t* screen = pc::VideoMemory();
    for (int cell = 0; cell < pc::ScreenCells; ++cell)
        screen[cell] = static_cast<std::uint16_t>((cell * 7 % 256) << 8 | ('!' + cell % 90));
    pc::SetCursorPosition(17, 9);
    pc::ReadKey();
    pc::Exec(argc > 1 ? argv[1] : "", argc > 2 ? argv[2] : "");
    const int code = pc::DosError != 0 ? 100 + pc::DosError : pc::DosExitCode();
    pc::ReadKey();
    pc::Halt(code);
}
