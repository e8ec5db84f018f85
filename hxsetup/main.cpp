// HXSETUP.EXE: takes no parameters; run it in AutoCAD's directory.
#include <iostream>

#include "HxSetup.h"
#include "Platform.h"

int main(int argc, char** argv) {
    pc::Startup(argc, argv);
    int code = InstallHoplax(std::cout);
    std::cout.flush();
    pc::Halt(code);
}
