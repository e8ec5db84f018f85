// How the console, the keyboard and the presenters of the layer work together.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/KeyBuffer.h"
#include "machine/PcState.h"
#include "machine/Presenter.h"

namespace pc::detail {

// --- the screen of this program ------------------------------------------------------------
bool HeadlessScreen();
bool InProcessTest();
bool TakenOver();
void EchoToStdout(std::string_view cp437Text);
// A program that sets the video mode again (as programs do just before they end, to leave
// the screen as DOS had it) leaves what it writes after that in the terminal as ordinary
// lines when it gives the terminal back.
void NoteVideoModeSet();
// Called by console operations: shows a frame when one is due (about 60 a second).
void FrameTick();
// Shows the current frame now (terminal only).
void PresentNow();
// Output or any other work between key tests: the program is not idling.
void NoteActivity();
void SleepMilliseconds(int ms);

// --- console of this program (per process, as a program's Crt variables are) ----------------
void ResetConsole();
void ClearPendingScan();

// --- headless ------------------------------------------------------------------------------
// The snapshot file text of the current screen.
std::string SnapshotText();
// Writes NAME.snap into CALVO_SNAPSHOTS (nothing when it is unset).
void WriteSnapshot(const std::string& name);
[[noreturn]] void EndRunScriptUsedUp();

// --- terminal presenter --------------------------------------------------------------------
namespace term {
// The exit status of a program that needs a terminal and has none it can use.
constexpr int NoTerminalStatus = 89;
// Reads the terminal's description; the number of colours it shows (0 when none).
int ProbeColours();
void Setup();    // saves the terminal's modes, raw mode, alternate screen, clear
void Attach();   // a child program on a terminal that its parent has set up
void Restore();  // gives the terminal back as it was found
bool Owner();
void Present();
void Poll(int timeoutMs);  // reads and decodes; -1 waits for bytes
void AwaitAnswers();  // before the terminal goes to a child: the answers to Setup's questions
void Cooked();   // around a child program
void Raw();
void Invalidate();  // the terminal's contents are no longer known
// After a child that ended abnormally: raw mode, the screen taken again if it was given
// back, any half-written sequence cancelled, everything drawn at the next frame.
void Retake();
void Adopt();  // this program gives the terminal back at its end (its owner was killed)
void InstallResizeHandler();  // and reads CALVO_ESCDELAY
// From signal handlers (async-signal-safe): give the terminal back as on exit and take it
// again after a stop; InFront is true while this process has set raw mode and runs no child.
void GiveBackNow();
void TakeAgainNow();
bool InFront();
void Continued();  // raw mode again after a stop that gave nothing back (SIGSTOP)
bool RedrawDue();  // taken again: the next frame draws everything
bool ResizePending();  // the terminal changed its size since the last frame
bool NoticeUp();       // the last frame was the notice for a too small terminal
}  // namespace term

// --- signals (video/Signals.cpp) -------------------------------------------------------------
// Stops give the terminal back and take it again; SIGTERM, SIGHUP, SIGQUIT (and SIGINT that
// cannot have come from the keyboard) are recorded and end the program at its next safe
// point through its normal exit path; crashes give the terminal back and go on as before.
void InstallSignalHandlers();
// A safe point: ends the program (std::exit, so that its exit procedures run) when a
// terminating signal came and no child runs.
void EndIfAsked();
void RequestEnd(int sig);
// Readable after a signal that wants the main flow to look (poll it beside the terminal).
int SignalWakeFd();
void DrainSignalWake();
// Around a child: SIGINT ignored while the child has the terminal.
void SignalsBeforeChild();
void SignalsAfterChild();
// The child that WaitForChild saw ended by a signal (0: none); asked once.
int KilledChild();

}  // namespace pc::detail
