// CVCONFIG.EXE: the configuration editor; takes no parameters, exit code 0.
#include "ConfigEditor.h"
#include "Platform.h"

int main(int argc, char** argv) {
    pc::Startup(argc, argv);
    RunConfigEditor();
    pc::Halt(0);
}
