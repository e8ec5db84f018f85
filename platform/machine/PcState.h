// The shared PC state of a run: one memory segment that the first program of a run creates
// and every program it starts inherits (its descriptor travels in CALVO_PCSTATE). It holds
// what a PC keeps in video memory and in the BIOS data area, plus what the presenters of
// parent and child must agree on.
#pragma once

#include <cstdint>
#include <termios.h>

namespace pc::detail {

constexpr int KeyBufferSize = 256;  // entries; a BIOS keeps 16, a key script needs more

// What the terminal last received, so that every program of a run draws only differences.
struct TerminalShown {
    std::uint16_t cells[2000];
    bool valid;             // false: the terminal's contents are unknown (draw everything)
    int column, row;        // terminal cursor, 0-based; -1 when unknown
    int cursorVisible;      // 0 / 1; -1 when unknown
    int cursorStyle;        // DECSCUSR style last set (2 block, 4 underline); 0 none yet
    int sgr;                // last attribute set (presenter's encoding); -1 when unknown
};

struct PcState {
    std::uint32_t magic;
    std::uint32_t size;
    std::uint64_t runId;
    int creatorPid;
    std::uint32_t attachCount;  // programs that attached so far (a child shows up here)

    // video
    std::uint16_t video[2000];
    std::uint8_t cursorColumn, cursorRow;  // 0-based screen position
    std::uint8_t cursorStart, cursorEnd;
    std::uint8_t videoMode;
    bool screenTaken;  // a program of the run has taken over the screen

    // keyboard (BIOS-style ring: head == tail is empty)
    std::uint16_t keyHead, keyTail;
    std::uint16_t keys[KeyBufferSize];  // scan code in the high byte, character in the low
    bool checkBreak, dosBreak;

    // headless run
    bool headless;
    std::uint32_t scriptPos;  // next token of the key script
    bool snapPending;
    char pendingSnap[64];
    bool runEnded;  // the key script was used up: every program of the run ends with 86

    // terminal presenter
    bool termActive;
    int termOwnerPid;  // the program that set the terminal up restores it
    int termColours;
    bool haveSavedTermios;
    struct termios savedTermios;
    bool termGivenBack;    // a stop or a crash gave the terminal back while the run goes on
    bool keyReportsAsked;  // the terminal was asked what it offers (key reports, margins)
    bool keyReports;       // it answered: the report mode is pushed while the screen is ours
    bool termMargins;      // it knows left and right margins (DECSLRM): panes scroll by it
    TerminalShown shown;
};

constexpr std::uint32_t PcStateMagic = 0x43564C50;  // "PLVC"

// The state of this process's run (attached or created by StartScreen / the test start).
PcState& State();
bool StateAttached();
// True when this program created the state: it is the outermost program of the run.
bool Outermost();

// Attaches to the inherited state or creates a new one (exported in CALVO_PCSTATE).
void AttachState();
// A private state for in-process tests, not exported.
void CreatePrivateState();

}  // namespace pc::detail
