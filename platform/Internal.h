// How the parts of the platform layer call each other. Not for the programs.
#pragma once

namespace pc::detail {

// dos/: sets up drives, the current drive and directories (inherited from the parent or taken
// from the host's working directory) and the command line.
void StartDos(int argc, char** argv);

// dos/: the program is about to wait for a key: the directories the layer keeps open between
// its calls are closed, so that a waiting program holds none (a disk can be unmounted).
void ReleaseDirectories();

// video/: attaches to the shared PC state of the run or creates it, and chooses the presenter.
void StartScreen();

// video/: around a child program run by Exec. BeforeChild presents the screen and lets the
// child have the terminal and the shared state (a child in a window of its own leaves the
// terminal to this program); AfterChild takes them back without redrawing anything that the
// child left on the screen.
void BeforeChild(bool ownWindow = false);
void AfterChild();
// video/: shows what the program wrote at once, as when it waits for a key (a child in a
// window of its own runs meanwhile).
void ShowScreenNow();
// video/: between them, in the parent: the child has started, and its wait. The wait follows
// the child's stops (this program stops with it, and goes on with it), passes on a stop or an
// end asked of this program, and notes an abnormal end, after which AfterChild takes the
// terminal again and puts back the screen the program had before the child.
void ChildStarted(int pid);
int WaitForChild(int pid);  // the wait status

// dos/: the program takes over Ctrl-C (ignored: it is a key), keeping the handling that was
// in force before it started; a child forked by Exec gets that handling back while the
// program's vectors are exchanged (SwapVectors).
void TakeOverInterrupts();
void ChildInterrupts();

// video/: the last exit procedure (registered first): a program ended by a signal ends by
// that signal.
void FinishSignalEnd();

// video/: presents the last frame and gives the terminal back as it was found (only the
// outermost program of a run restores it). Safe to call more than once.
void ShutdownScreen();

// runtime/: for in-process fuzzing of the readers above the layer. While on, the run time's
// stop (RunError) throws RunStop instead of ending the process, so that one process can read
// input after input; a stop is an outcome the readers may have, not a fault.
struct RunStop {
    int code;
};
void ThrowRunStopForTests(bool on);

// dos/: for tests of the listing cache: the host grants at most this many watches of change
// notification (0: no notification at all), as where other programs of the user hold the
// rest; -1: as many as the host gives.
void LimitWatchesForTests(int watches);

}  // namespace pc::detail
