// The BIOS keyboard buffer in the shared PC state: entries of (character, scan code).
// ReadKey and KeyPressed of the console read from it; these two operations reach it directly.
#pragma once

namespace pc {

// True when the buffer holds a key; the key stays in the buffer. Like every test for a
// waiting key it never releases the next chunk of a key script.
bool KeyAheadPending();
// The same test, also giving the waiting entry (character and scan code) without taking it.
bool KeyAheadPending(char& character, unsigned char& scanCode);

// Blocks until a key is waiting and leaves it in the buffer (the browser's product notice
// stays up until the first key, which is then read as usual). This is a wait for a key: in
// a headless run it releases the next chunk of the key script.
void WaitForKey();

// Empties the buffer (head := tail), so that keys typed earlier cannot answer the next wait.
void FlushKeyboard();

// The Ctrl-Break check of the console and DOS's extended break flag. Ctrl-C and Ctrl-Break
// never end a program here; these only record what the program asked for.
void SetCheckBreak(bool on);
void SetDosBreakFlag(bool on);

}  // namespace pc
