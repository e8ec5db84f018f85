// SKIMMO.EXE: shows a text file a page at a time.
#include "Platform.h"
#include "Viewer.h"

int main(int argc, char** argv) {
    pc::Startup(argc, argv);
    pc::Halt(RunSkimmo());
}
