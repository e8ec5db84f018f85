// The notice descriptor's signal (NoticeSignal.h): SIGIO, owned by the watching thread.
#include "dos/NoticeSignal.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace pc::dosl {

namespace {

std::atomic<bool> signalled{true};  // the first call reads
thread_local bool watchingThread = false;

void OnNotice(int) { signalled.store(true, std::memory_order_relaxed); }

}  // namespace

void ArmNoticeSignal(int fd) {
    // A process forked from this one shares the queue but not the signal, which goes on
    // reaching this thread: it reads the queue at every call.
    if (pthread_atfork(nullptr, nullptr, [] { watchingThread = false; }) != 0) return;
    struct sigaction sa {};
    sa.sa_handler = OnNotice;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // a host call it interrupts goes on
    if (sigaction(SIGIO, &sa, nullptr) != 0) return;
    f_owner_ex owner{F_OWNER_TID, gettid()};
    const int flags = fcntl(fd, F_GETFL);
    if (fcntl(fd, F_SETOWN_EX, &owner) != 0 || flags < 0 || fcntl(fd, F_SETFL, flags | O_ASYNC) != 0) return;
    watchingThread = true;
}

bool NoticesMayHaveCome() {
    if (!watchingThread) return true;
    return signalled.exchange(false, std::memory_order_acquire);
}

}  // namespace pc::dosl
