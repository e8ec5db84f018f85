// EXITWITH N: ends at once with exit code N (a program that sets ERRORLEVEL).
#include <string>

#include "Platform.h"
#include "dos/Dos.h"

int main(int argc, char** argv) {
    pc::Startup(argc, argv);
    pc::Halt(pc::ParamCount() >= 1 ? std::stoi(pc::ParamStr(1)) : 0);
}
