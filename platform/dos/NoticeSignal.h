// When the layer reads the host's notices of changes: only when the host said that some came.
// The notice descriptor raises a signal for each notice it queues, on the thread that watches
// (the program's), and the host delivers a signal before that thread's next return from any
// host call. So a change by another program that this program could have learnt of before a
// layer call (through a key, a child's end, a file's data or the clock, each a host call of
// its own, or the program's own host calls, as a test makes) has raised the signal before
// that call, and the call reads the queue; a step in which nothing came costs no read.
#pragma once

namespace pc::dosl {

// Lets the notice descriptor `fd` raise the signal on the calling thread; without it (it
// cannot be set up) every call reads the queue.
void ArmNoticeSignal(int fd);
// Whether notices may have come since the last time this said so (taken: the next answer is
// false until the host signals again); always true on another thread.
bool NoticesMayHaveCome();

}  // namespace pc::dosl
