// The program directory: where the program file lies, found from the program's own path or,
// when the system does not report it, by searching the program file along the current
// directory and PATH.
#include <string>

#include "ScreenKit.h"
#include "dos/Dos.h"

BoundedString<79> HomeDir;

void FindHomeDir(std::string_view programFile) {
    std::string found = pc::ParamStr(0);
    if (found.empty()) {
        found = pc::FSearch(programFile, pc::GetEnv("PATH") + ";");
        if (!found.empty()) found = pc::FExpand(found);
    }
    // Everything up to and including the last backslash, looked for from the second-to-last
    // character backwards.
    HomeDir.clear();
    for (int i = static_cast<int>(found.size()) - 2; i >= 0; --i) {
        if (found[static_cast<std::size_t>(i)] == '\\') {
            HomeDir = found.substr(0, static_cast<std::size_t>(i) + 1);
            return;
        }
    }
}
