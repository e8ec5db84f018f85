// The key script of a headless run (CALVO_KEYS): read and parsed once per program, its chunks
// released into the key buffer one at a time as programs wait for keys. The position in the
// script is the run's (in the shared PC state), so a child goes on where its parent was.
#pragma once

#include <string_view>

namespace pc::detail {

// Loads CALVO_KEYS (once per program); a script that cannot be read or parsed ends the
// program with status 87 and a message on standard error.
void LoadKeyScript();
// A script given as text (in-process tests); a malformed one throws std::invalid_argument.
void UseKeyScriptText(std::string_view text);
// Puts the next chunk into the key buffer (up to <idle> or <snap NAME>, which it leaves
// pending in the shared state); false when the script is used up.
bool ReleaseChunk();

}  // namespace pc::detail
