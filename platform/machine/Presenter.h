// What the keyboard services ask of the screen's presenter (video/ provides it): the
// terminal's bytes are read by the presenter that owns the terminal, and a headless run's
// keys come when a program waits.
#pragma once

namespace pc::detail {

// The first console operation that owns the screen (anything but writing at the cursor).
// Before it, written text also goes to standard output as ordinary lines.
void TakeOver();
// Reads what the terminal has sent so far into the key buffer (never blocks for long).
void PollInput();
// True while the terminal shows the notice that it is too small: the keys in the buffer wait,
// no key test sees them, until the screen is drawn again.
bool KeysHeld();
// Blocks until the key buffer holds a key: shows the frame and reads the terminal, or
// (headless) writes a pending snapshot and releases the next chunk of the key script.
void WaitForKeyInBuffer();

}  // namespace pc::detail
