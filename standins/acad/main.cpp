// ACAD.EXE: the drawing editor, started on the drawing its command line names.
#include "Editor.h"
#include "Platform.h"
#include "dos/Dos.h"

int main(int argc, char** argv) {
    pc::Startup(argc, argv);
    pc::Halt(RunEditor(pc::ParamCount() >= 1 ? pc::ParamStr(1) : std::string()));
}
