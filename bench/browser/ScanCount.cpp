// CALVORIN with the number of file-list searches printed on standard output when it ends.
#include <cstdio>

#include "Model.h"
#include "Platform.h"
#include "Startup.h"

int main(int argc, char** argv) {
    pc::Startup(argc, argv);
    int code = MainSequence();
    std::printf("file scans: %u\n", static_cast<unsigned>(FileScans));
    std::fflush(stdout);
    pc::Halt(code);
}
