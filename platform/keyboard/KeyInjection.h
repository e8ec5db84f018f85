// Keys for in-process tests: a key script (the notation of CALVO_KEYS, <idle> and <snap ...>
// ignored) goes straight into the BIOS keyboard buffer.
#pragma once

#include <string_view>

namespace pc {

// Appends the keys to the buffer; a malformed script throws std::invalid_argument.
void PushKeys(std::string_view keyScript);

}  // namespace pc
