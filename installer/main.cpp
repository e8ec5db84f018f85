// CVINSTAL.EXE: the installer; takes no parameters, exit code 0 after an installation and
// after an abort alike.
#include "Installer.h"
#include "Platform.h"

int main(int argc, char** argv) {
    pc::Startup(argc, argv);
    RunInstaller();
    pc::Halt(0);
}
