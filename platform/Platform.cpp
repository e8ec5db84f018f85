#include "Platform.h"

#include <cstdlib>

#include "Internal.h"

namespace pc {
namespace {

void AtExit() { detail::ShutdownScreen(); }

}  // namespace

void Startup(int argc, char** argv) {
    // Registered first, so it runs last: a program ended by a signal ends by that signal
    // once every exit procedure has run.
    std::atexit(detail::FinishSignalEnd);
    detail::TakeLimits();
    // The shared PC state first: its descriptor is in the environment before the DOS side
    // takes its copy, so that every child inherits it.
    detail::StartScreen();
    detail::StandardOutputToConsole();
    detail::StartDos(argc, argv);
    detail::WriteLinesOnConsole(detail::StartWarnings());
    std::atexit(AtExit);
}

void Halt(int exitCode) {
    detail::ShutdownScreen();
    std::exit(exitCode);
}

}  // namespace pc
