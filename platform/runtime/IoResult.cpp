// The run time's result codes and the stop on an unhandled I/O failure.
#include "runtime/IoResult.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Internal.h"

namespace pc {

int InOutRes = 0;
int DosError = 0;

namespace {
bool checking = true;
bool throwRunStop = false;
}

void detail::ThrowRunStopForTests(bool on) { throwRunStop = on; }

int IOResult() {
    int r = InOutRes;
    InOutRes = 0;
    return r;
}

void SetInOutRes(int code) {
    if (code == 0) return;
    // The first failure stays until IOResult collects it, so that a sequence of operations
    // reports what went wrong first.
    if (InOutRes == 0) InOutRes = code;
    if (checking) RunError(code);
}

bool IoChecking() { return checking; }
void SetIoChecking(bool on) { checking = on; }

void RunError(int code, std::string_view detail) {
    if (throwRunStop) throw pc::detail::RunStop{code};
    pc::detail::ShutdownScreen();  // the terminal back as it was found
    std::string line = "Runtime error " + std::to_string(code);
    if (!detail.empty()) line.append(": ").append(detail::ShownText(detail, 200));
    line += '\n';
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::exit(code & 0xFF);
}

}  // namespace pc
