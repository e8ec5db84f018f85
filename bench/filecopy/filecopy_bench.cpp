// Copies one file with ScreenKit's FileCopy: filecopy_bench SOURCE DESTINATION (DOS paths).
// Exit status 0 when the copy was made.
#include "Platform.h"
#include "ScreenKit.h"
#include "video/Crt.h"

int main(int argc, char** argv) {
    pc::Startup(argc, argv);
    StartScreenKit();
    ScreenRows = 25;
    ScreenStackTop = 1;
    if (argc != 3) pc::Halt(2);
    pc::Halt(FileCopy(argv[1], argv[2]) ? 0 : 1);
}
