// Signals and the terminal. A stop gives the terminal back as an exit does and a continue
// takes it again and draws the whole screen; a crash gives it back and then goes on as it
// would have. SIGTERM, SIGHUP, SIGQUIT, and a SIGINT that cannot have come from the keyboard
// (the terminal is in raw mode here), are only recorded: the program ends at its next safe
// point (a key wait, a key test, a frame, a delay, the end of a child) through std::exit, so
// that its exit procedures run, and then ends by the same signal. A loop that reaches no safe
// point is ended by a watchdog after a few seconds, as a crash ends.
//
// A parent and its child share the terminal: a child that stops stops its parent too (the
// shell sees the whole job stopped), and the parent continues it when it is continued itself;
// a stop or an end asked of the parent while its child runs is passed on to the child.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "Internal.h"
#include "video/ScreenInternal.h"

namespace pc::detail {
namespace {

volatile sig_atomic_t g_endSignal = 0;  // the terminating signal that came
volatile sig_atomic_t g_child = 0;      // the child that the program waits for
int g_killedChild = 0;                  // the last child ended by a signal
int g_exitSignal = 0;                   // the program is ending by this signal
bool g_ending = false;
int g_wake[2] = {-1, -1};
bool g_installed = false;
bool g_stopsHandled = false;  // SIGTSTP was at its default: the shell has job control
constexpr unsigned WatchdogSeconds = 3;

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_beforeCrash[NSIG];

void Install(int sig, void (*handler)(int)) {
    struct sigaction sa{};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

void Unblock(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void Wake() {
    if (g_wake[1] < 0) return;
    char b = 1;
    ssize_t n = ::write(g_wake[1], &b, 1);
    (void)n;
}

// Ends the process by sig at once (its default action).
void DieBy(int sig) {
    Install(sig, SIG_DFL);
    Unblock(sig);
    raise(sig);
    _exit(128 + sig);
}

void OnEnd(int sig) {
    int saved = errno;
    // A Ctrl-C typed while the terminal is not in raw mode here (a child has it, or the
    // program has not taken the screen) is a key for someone else, never the end.
    if (sig == SIGINT && !term::InFront()) return;
    if (!g_endSignal) g_endSignal = sig;
    if (g_child > 0) kill(g_child, sig);  // the child ends first; its end is the safe point
    else alarm(WatchdogSeconds);
    Wake();
    errno = saved;
}

void OnWatchdog(int) {
    if (g_child > 0) return;
    if (term::InFront()) term::GiveBackNow();
    DieBy(g_endSignal ? g_endSignal : SIGTERM);
}

void OnStop(int) {
    int saved = errno;
    if (g_child > 0) {
        // The child in front gives the terminal back and stops; the wait then stops us.
        kill(g_child, SIGTSTP);
        errno = saved;
        return;
    }
    bool inFront = term::InFront();
    if (inFront) term::GiveBackNow();
    Install(SIGTSTP, SIG_DFL);
    Unblock(SIGTSTP);
    raise(SIGTSTP);  // stopped here until continued
    Install(SIGTSTP, OnStop);
    if (inFront) term::TakeAgainNow();
    Wake();
    errno = saved;
}

void OnContinue(int) {
    int saved = errno;
    term::Continued();
    Wake();
    errno = saved;
}

void OnCrash(int sig, siginfo_t* info, void*) {
    if (term::InFront()) term::GiveBackNow();
    // The handling that was there before (the default, or a sanitizer's) takes over: a fault
    // happens again when the instruction is retried; a sent signal is sent again.
    sigaction(sig, &g_beforeCrash[sig], nullptr);
    if (info->si_code <= 0) raise(sig);
}

// This program stops with its stopped child: SIGTSTP at its default for a moment.
void StopWithChild() {
    struct sigaction before{};
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &before);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &before, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
    if (g_installed) return;
    g_installed = true;
    if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) Install(sig, OnEnd);
    struct sigaction stop{};
    sigaction(SIGTSTP, nullptr, &stop);
    g_stopsHandled = stop.sa_handler == SIG_DFL;
    if (g_stopsHandled) Install(SIGTSTP, OnStop);
    Install(SIGCONT, OnContinue);
    Install(SIGALRM, OnWatchdog);
    for (int sig : CrashSignals) {
        struct sigaction sa{};
        sa.sa_sigaction = OnCrash;
        sa.sa_flags = SA_SIGINFO;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, &g_beforeCrash[sig]);
    }
}

void RequestEnd(int sig) {
    if (!g_endSignal) g_endSignal = sig;
}

void EndIfAsked() {
    if (!g_endSignal || g_child > 0 || g_ending) return;
    g_ending = true;
    g_exitSignal = g_endSignal;
    alarm(WatchdogSeconds);  // the exit procedures get their time, and no more
    std::exit(128 + g_exitSignal);
}

void FinishSignalEnd() {
    if (!g_exitSignal) return;
    std::fflush(nullptr);
    alarm(0);
    DieBy(g_exitSignal);
}

int SignalWakeFd() { return g_wake[0]; }

void DrainSignalWake() {
    char buf[64];
    while (g_wake[0] >= 0 && ::read(g_wake[0], buf, sizeof buf) > 0) {
    }
}

void SignalsBeforeChild() {
    // Ctrl-C while the child has the terminal is the child's.
    if (g_installed) Install(SIGINT, SIG_IGN);
}

void ChildStarted(int pid) { g_child = pid; }

int WaitForChild(int pid) {
    g_child = pid;
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WUNTRACED) < 0) {
            if (errno == EINTR) continue;
            status = 0;
            break;
        }
        if (!WIFSTOPPED(status)) break;
        // The child gave the terminal back and stopped: so does this program, and when it
        // is continued, so is the child.
        StopWithChild();
        kill(pid, SIGCONT);
    }
    g_child = 0;
    g_killedChild = WIFSIGNALED(status) ? pid : 0;
    return status;
}

int KilledChild() {
    int pid = g_killedChild;
    g_killedChild = 0;
    return pid;
}

void SignalsAfterChild() {
    if (g_installed) Install(SIGINT, OnEnd);
}

}  // namespace pc::detail
