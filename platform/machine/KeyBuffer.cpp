/*
 * Keys enter the ring at the tail and leave at the head, both indexes wrapping at KeyBufferSize.
 * Peek and Pop do not test for an empty ring, so callers make sure of a key first.
 */
#include "machine/KeyBuffer.h"

#include "machine/PcState.h"

namespace pc::detail {

bool KeyBufferEmpty() { return State().keyHead == State().keyTail; }

bool KeyBufferFull() {
    auto& s = State();
    // One slot stays free, since head == tail already means empty: 256 slots hold 255 keys. With
    // head 0 and tail 255, (255 + 1) % 256 is 0, so the ring is full.
    return (s.keyTail + 1) % KeyBufferSize == s.keyHead;
}

bool KeyBufferPush(std::uint16_t entry) {
    auto& s = State();
    if (KeyBufferFull()) return false;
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

void KeyBufferClear() { State().keyHead = State().keyTail; }

}  // namespace pc::detail
