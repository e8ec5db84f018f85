// The BIOS keyboard buffer in the shared PC state: a ring of entries, scan code in the high
// byte and character in the low; head == tail is empty.
#pragma once

#include <cstdint>

namespace pc::detail {

bool KeyBufferEmpty();
bool KeyBufferFull();
bool KeyBufferPush(std::uint16_t entry);  // false when full: a full BIOS buffer drops the key
std::uint16_t KeyBufferPeek();
std::uint16_t KeyBufferPop();
void KeyBufferClear();

}  // namespace pc::detail
