// CVCONFIG.EXE: the configuration editor; takes no parameters, exit code 0 (1 when saving
// failed).
#include "ConfigEditor.h"
#include "Platform.h"

int main(int argc, char** argv) {
    pc::Startup(argc, argv);
    pc::Halt(RunConfigEditor());
}
