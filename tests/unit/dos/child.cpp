// A child program for the tests of Exec: writes what it was given to the file named by its
// third parameter and ends with the exit code of the fourth.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Internal.h"
#include "dos/Dos.h"

int main(int argc, char** argv) {
    pc::detail::StartDos(argc, argv);
    if (pc::ParamCount() < 4) return 0;
    std::FILE* f = std::fopen(pc::ParamStr(3).c_str(), "w");
    if (!f) return 99;
    std::fprintf(f, "argc %d\n", pc::ParamCount());
    for (int i = 1; i <= pc::ParamCount(); ++i) std::fprintf(f, "%s\n", pc::ParamStr(i).c_str());
    std::string cur, d;
    pc::GetDir(0, cur);
    pc::GetDir(4, d);
    std::fprintf(f, "self %s\ncur %s\nD %s\n", pc::ParamStr(0).c_str(), cur.c_str(), d.c_str());
    std::fclose(f);
    return std::atoi(pc::ParamStr(4).c_str());
}
