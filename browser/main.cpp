// CALVORIN: the directory-tree and file browser that hands a drawing to AutoCAD.
#include "Platform.h"
#include "Startup.h"

int main(int argc, char** argv) {
    pc::Startup(argc, argv);
    pc::Halt(MainSequence());
}
