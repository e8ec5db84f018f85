#include "Platform.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Internal.h"
#include "machine/Cp437.h"
#include "video/Crt.h"

namespace pc {
namespace {

void AtExit() { detail::ShutdownScreen(); }

// A host text (UTF-8, a host path in it) in the console's characters; what CP437 lacks is "?".
std::string ConsoleText(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        int code = cp437::CodeOf(static_cast<char32_t>(std::max(0L, cp437::DecodeUtf8(utf8, i))));
        out += static_cast<char>(code < 32 ? '?' : code);
    }
    return out;
}

}  // namespace

void Startup(int argc, char** argv) {
    // Registered first, so it runs last: a program ended by a signal ends by that signal
    // once every exit procedure has run.
    std::atexit(detail::FinishSignalEnd);
    // The shared PC state first: its descriptor is in the environment before the DOS side
    // takes its copy, so that every child inherits it.
    detail::StartScreen();
    detail::StandardOutputToConsole();
    detail::StartDos(argc, argv);
    for (const std::string& line : detail::StartWarnings()) WriteLn(ConsoleText(line));
    std::atexit(AtExit);
}

void Halt(int exitCode) {
    detail::ShutdownScreen();
    std::exit(exitCode);
}

}  // namespace pc
