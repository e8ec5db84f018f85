// A child program for the tests of Exec.
//   CHILD report FILE CODE ...  writes its parameters and DOS state to FILE, ends with CODE
//   CHILD home FILE             writes the HomeDir that FindHomeDir finds to FILE
//   CHILD go HOW DIR...         changes to each DIR in turn, then ends as HOW says: end
//                               (return from main), halt (pc::Halt 3), stop (run-time error 101)
//   CHILD exec PROG WORD...     runs PROG with the words as its tail, ends with its exit code
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Internal.h"
#include "Platform.h"
#include "ScreenKit.h"
#include "dos/Dos.h"

int main(int argc, char** argv) {
    pc::detail::StartDos(argc, argv);
    if (pc::ParamCount() < 2) return 0;
    if (pc::ParamStr(1) == "go") {
        for (int i = 3; i <= pc::ParamCount(); ++i) pc::ChDir(pc::ParamStr(i));
        if (pc::ParamStr(2) == "halt") pc::Halt(3);
        if (pc::ParamStr(2) == "stop") pc::RunError(101);
        return 0;
    }
    if (pc::ParamStr(1) == "exec") {
        std::string tail;
        for (int i = 3; i <= pc::ParamCount(); ++i) tail += " " + pc::ParamStr(i);
        pc::Exec(pc::ParamStr(2), tail);
        return pc::DosError ? 90 + pc::DosError : pc::DosExitCode();
    }
    std::FILE* f = std::fopen(pc::ParamStr(2).c_str(), "w");
    if (!f) return 99;
    if (pc::ParamStr(1) == "home") {
        FindHomeDir("CALVORIN.EXE");
        std::fprintf(f, "%s", HomeDir.str().c_str());
        std::fclose(f);
        return 0;
    }
    std::fprintf(f, "argc %d\n", pc::ParamCount());
    for (int i = 1; i <= pc::ParamCount(); ++i) std::fprintf(f, "%s\n", pc::ParamStr(i).c_str());
    std::string cur, d;
    pc::GetDir(0, cur);
    pc::GetDir(4, d);
    std::fprintf(f, "self %s\ncur %s\nD %s\n", pc::ParamStr(0).c_str(), cur.c_str(), d.c_str());
    std::fclose(f);
    return pc::ParamCount() >= 3 ? std::atoi(pc::ParamStr(3).c_str()) : 0;
}
