// Stands in for the command interpreter that runs the browser from CALVO.BAT: runs a DOS
// program and then writes the current directory it finds (drive and path, as GetDir gives
// them) to a host file, as the next line of the batch file would find it.
//   EXITDIRPROBE HOSTFILE DOSPROGRAM [ARGUMENTS...]
#include <fstream>
#include <string>

#include "Platform.h"
#include "dos/Dos.h"

int main(int argc, char** argv) {
    pc::Startup(argc, argv);
    if (argc < 3) pc::Halt(2);
    std::string tail;
    for (int i = 3; i < argc; ++i) tail += std::string(" ") + argv[i];
    pc::Exec(argv[2], tail);
    std::string dir;
    pc::GetDir(0, dir);
    std::ofstream(argv[1]) << dir;
    pc::Halt(pc::DosError != 0 ? 200 + pc::DosError : pc::DosExitCode());
}
