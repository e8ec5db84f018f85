// Draws "PARENT" and the first key it reads, runs the program named by its arguments as a
// child with the layer's hand-over around it, then writes "AFTER" and the keys it reads
// until the key script ends the run.
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "Internal.h"
#include "Platform.h"
#include "video/Crt.h"

int main(int argc, char** argv) {
    pc::Startup(argc, argv);
    pc::SetCursorShape(0x20, 0);
    pc::GotoXY(1, 2);
    pc::SetTextAttr(0x2F);
    pc::Write("PARENT ");
    pc::Write(pc::ReadKey());
    if (argc > 1) {
        pc::detail::BeforeChild();
        pid_t pid = fork();
        if (pid == 0) {
            execv(argv[1], argv + 1);
            _exit(127);
        }
        pc::detail::ChildStarted(pid);
        pc::detail::WaitForChild(pid);
        pc::detail::AfterChild();
    }
    pc::GotoXY(1, 24);
    pc::Write("AFTER ");
    for (;;) pc::Write(pc::ReadKey());
}
