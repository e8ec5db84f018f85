/*
 * Key tests and waits first take the screen over and then let the presenter fill the shared key
 * buffer, which they examine without removing a key. PushKeys goes round the presenter and puts
 * parsed keys straight into that buffer.
 */
#include "keyboard/Keyboard.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "keyboard/KeyCodes.h"
#include "keyboard/KeyInjection.h"
#include "machine/KeyBuffer.h"
#include "machine/PcState.h"
#include "machine/Presenter.h"

namespace pc {

bool KeyAheadPending() {
    detail::TakeOver();
    detail::PollInput();
    return !detail::KeyBufferEmpty() && !detail::KeysHeld();
}

bool KeyAheadPending(char& character, unsigned char& scanCode) {
    if (!KeyAheadPending()) return false;
    std::uint16_t e = detail::KeyBufferPeek();
    // An extended key has character 0: the entry 3B00h gives character 0 and scan code 3Bh. Both
    // arguments stay untouched when no key waits.
    character = static_cast<char>(e & 0xFF);
    scanCode = static_cast<unsigned char>(e >> 8);
    return true;
}

void FlushKeyboard() {
    detail::TakeOver();
    // Polling first brings in what the terminal has already sent, so that those keys are dropped
    // too.
    detail::PollInput();
    detail::KeyBufferClear();
}

void WaitForKey() {
    detail::TakeOver();
    detail::WaitForKeyInBuffer();
}

void SetCheckBreak(bool on) { detail::State().checkBreak = on; }
void SetDosBreakFlag(bool on) { detail::State().dosBreak = on; }

void PushKeys(std::string_view keyScript) {
    std::vector<keys::ScriptToken> tokens;
    std::string error;
    // The whole script is parsed before the first push, so a malformed one adds nothing. When the
    // buffer fills up, the keys pushed before the throw stay in it.
    if (!keys::ParseKeyScript(keyScript, tokens, error)) throw std::invalid_argument(error);
    for (const auto& t : tokens)
        if (t.kind == keys::ScriptToken::Key && !detail::KeyBufferPush(t.entry))
            throw std::length_error("keyboard buffer full");
}

}  // namespace pc
