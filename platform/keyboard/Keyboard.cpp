#include "keyboard/Keyboard.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "keyboard/KeyCodes.h"
#include "keyboard/KeyInjection.h"
#include "video/ScreenInternal.h"

namespace pc {

namespace detail {

bool KeyBufferEmpty() { return State().keyHead == State().keyTail; }

bool KeyBufferFull() {
    auto& s = State();
    return (s.keyTail + 1) % KeyBufferSize == s.keyHead;
}

bool KeyBufferPush(std::uint16_t entry) {
    auto& s = State();
    if (KeyBufferFull()) return false;  // a full BIOS buffer drops the key
    s.keys[s.keyTail] = entry;
    s.keyTail = static_cast<std::uint16_t>((s.keyTail + 1) % KeyBufferSize);
    return true;
}

std::uint16_t KeyBufferPeek() { return State().keys[State().keyHead]; }

std::uint16_t KeyBufferPop() {
    auto& s = State();
    std::uint16_t e = s.keys[s.keyHead];
    s.keyHead = static_cast<std::uint16_t>((s.keyHead + 1) % KeyBufferSize);
    return e;
}

}  // namespace detail

bool KeyAheadPending() {
    detail::TakeOver();
    detail::PollInput();
    return !detail::KeyBufferEmpty();
}

bool KeyAheadPending(char& character, unsigned char& scanCode) {
    if (!KeyAheadPending()) return false;
    std::uint16_t e = detail::KeyBufferPeek();
    character = static_cast<char>(e & 0xFF);
    scanCode = static_cast<unsigned char>(e >> 8);
    return true;
}

void FlushKeyboard() {
    detail::TakeOver();
    detail::PollInput();
    detail::State().keyHead = detail::State().keyTail;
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
    if (!keys::ParseKeyScript(keyScript, tokens, error)) throw std::invalid_argument(error);
    for (const auto& t : tokens)
        if (t.kind == keys::ScriptToken::Key && !detail::KeyBufferPush(t.entry))
            throw std::length_error("keyboard buffer full");
}

}  // namespace pc
