// Stands in for the DOS command interpreter (COMSPEC) and for any child program the browser
// runs: it appends what it finds to the host file named in PROBE_REPORT, one "key=value" a
// line, and ends.
//   name=     the name it was started as (the last part of its host path)
//   args=     its parameters, joined by blanks
//   dir=      the DOS current directory
//   swap=     the attributes of the DOS file named in PROBE_SWAP in hex, or "none"
//   sigint=   "ignored" or "default": the Ctrl-C handling it was started with
// With PROBE_MKDIR set it makes that directory in the current one; with PROBE_WAIT set it
// waits for one key before it ends (so that a test can take a snapshot of the screen the
// browser left for it). After its report, with PROBE_WAITFOR set (a host file) it waits until
// that file exists, at most a minute, so that a test can run another program meanwhile; with
// PROBE_KILLPARENT set it kills the program that started it with SIGKILL.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Platform.h"
#include "dos/Dos.h"
#include "video/Crt.h"

int main(int argc, char** argv) {
    struct sigaction start {};
    sigaction(SIGINT, nullptr, &start);
    const bool ignored = start.sa_handler == SIG_IGN;

    pc::Startup(argc, argv);
    const char* reportFile = std::getenv("PROBE_REPORT");
    if (!reportFile) pc::Halt(3);

    std::string name = argc > 0 ? argv[0] : "";
    if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    std::string args;
    for (int i = 1; i <= pc::ParamCount(); ++i) args += (i > 1 ? " " : "") + pc::ParamStr(i);
    std::string dir;
    pc::GetDir(0, dir);
    std::string swap = "none";
    if (const char* s = std::getenv("PROBE_SWAP")) {
        std::uint16_t attr = 0;
        pc::GetFAttr(s, attr);
        if (pc::DosError == 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02X", attr);
            swap = hex;
        }
    }
    if (const char* d = std::getenv("PROBE_MKDIR")) {
        pc::SetIoChecking(false);
        pc::MkDir(d);
        pc::IOResult();
    }
    {
        std::ofstream out(reportFile, std::ios::app);
        out << "name=" << name << "\nargs=" << args << "\ndir=" << dir << "\nswap=" << swap
            << "\nsigint=" << (ignored ? "ignored" : "default") << "\n";
    }
    if (const char* flag = std::getenv("PROBE_WAITFOR"))
        for (int i = 0; i < 6000 && access(flag, F_OK) != 0; ++i) usleep(10000);
    if (std::getenv("PROBE_KILLPARENT")) kill(getppid(), SIGKILL);
    if (std::getenv("PROBE_WAIT")) pc::ReadKey();
    pc::Halt(0);
}
