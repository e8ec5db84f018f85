// The handlers a program takes over at start, and the exchange around a child program.
#include <signal.h>

#include "Internal.h"
#include "dos/Dos.h"

namespace pc {

namespace {
struct sigaction startInterrupt {};
bool startSaved = false;
bool vectorsSwapped = false;
}  // namespace

namespace detail {

void TakeOverInterrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, startSaved ? nullptr : &startInterrupt);
    startSaved = true;
}

// In the forked child, before the program is loaded: only async-signal-safe calls.
void ChildInterrupts() {
    if (vectorsSwapped && startSaved) sigaction(SIGINT, &startInterrupt, nullptr);
}

}  // namespace detail

void SwapVectors() { vectorsSwapped = !vectorsSwapped; }

}  // namespace pc
