// COMMAND.COM: the DOS command interpreter.
//   COMMAND /C command line   runs the one command (a program or a batch file) and ends with
//                             the ERRORLEVEL it left
//   COMMAND                   the prompt: reads command lines until EXIT
//   COMMAND /P                the first interpreter of a PC: runs \AUTOEXEC.BAT of the
//                             current drive, then the prompt
#include <string>

#include "Interpreter.h"
#include "Platform.h"
#include "StandinConsole.h"
#include "dos/Dos.h"
#include "video/Crt.h"

int main(int argc, char** argv) {
    pc::Startup(argc, argv);
    std::string command;
    bool once = false, boot = false;
    for (int i = 1; i <= pc::ParamCount(); ++i) {
        std::string a = pc::ParamStr(i);
        if (once) {
            command += (command.empty() ? "" : " ") + a;
        } else if (a.size() >= 2 && a[0] == '/' && (a[1] == 'C' || a[1] == 'c')) {
            once = true;
            command = a.substr(2);
        } else if (a == "/P" || a == "/p") {
            boot = true;
        }
    }
    if (once) {
        ExecuteLine(command);
        pc::Halt(ErrorLevel & 0xFF);
    }
    if (boot && pc::FSearch("\\AUTOEXEC.BAT", "") != "") RunBatch("\\AUTOEXEC.BAT", {"\\AUTOEXEC.BAT"});
    EnsureLineStart();
    pc::WriteLn("DOS command interpreter.  Type EXIT to leave it.");
    bool ran = true;
    while (!ExitRequested) {
        // After a command a blank line comes before the prompt; after an empty line none.
        EnsureLineStart();
        if (ran) pc::WriteLn();
        pc::Write(PromptText());
        std::string line = ReadConsoleLine(127);
        ran = line.find_first_not_of(" \t") != std::string::npos;
        ExecuteLine(line);
    }
    pc::Halt(0);
}
