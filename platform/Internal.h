// How the parts of the platform layer call each other. Not for the programs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pc::detail {

// runtime/: outside text (a name, a value, a host path) as a one-line message shows it:
// control bytes, DEL and bytes of no valid UTF-8 character as \xNN, so that nothing reaches
// the terminal as a command or a line end; cut after `most` characters with "...", so that a
// huge value gives a readable line.
constexpr std::size_t ShownLength = 160;  // two rows of the screen: a long real path stays whole
std::string ShownText(std::string_view text, std::size_t most = ShownLength);

// runtime/: the host's limits at the start (Limits.cpp). A program needs 32 descriptors: a
// tagged copy on one drive uses 21 at its peak (about 10 of the program's own all the time:
// the standard ones, the terminal, the PC's shared state, the names memory, the watch, the
// signal pipe; the drive's root and the layer's kept directories, up to 5; TagFile.LST, the
// source, the destination with its directory's handle, a name hold), and 32 leaves a third
// to spare. Below that the program is refused at its start with one line and exit status 4
// (a soft limit below it is raised towards the hard one first). A DOS file whose descriptor would be one of
// the last 8 is refused with DOS code 4 (Too Many Open Files), as DOS refuses a handle past
// its FILES, so the layer keeps what one more call needs (the path's directories, a
// replacement's directory handle, a hold, a directory read, the kept ones). When
// the host refuses memory, the program gives the terminal back and stops with run-time error
// 203 (heap overflow) and the reason; any other abnormal end gives the terminal back first.
constexpr int NeededDescriptors = 32;
constexpr int ReservedDescriptors = 8;
constexpr int TooManyOpenFiles = 4;
constexpr int HeapOverflow = 203;
constexpr std::size_t MemoryReserveBytes = 64 * 1024;
void TakeLimits();
bool InLayersReserve(int fd);

// dos/: sets up drives, the current drive and directories (inherited from the parent or taken
// from the host's working directory) and the command line.
void StartDos(int argc, char** argv);
// dos/: the first program of a run: the warnings of the drive settings, one line each, which
// it shows on the PC's screen as a PC shows its start-up messages (none for a child).
std::vector<std::string> StartWarnings();

// dos/: the program is about to wait for a key: the directories the layer keeps open between
// its calls are closed, so that a waiting program holds none (a disk can be unmounted).
void ReleaseDirectories();

// video/: attaches to the shared PC state of the run or creates it, and chooses the presenter.
void StartScreen();

// video/: the program's standard output stream (std::cout) writes on the console.
void StandardOutputToConsole();
// video/: host texts (UTF-8) written on the console as lines; what CP437 lacks shows as "?".
void WriteLinesOnConsole(const std::vector<std::string>& lines);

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
