// For in-process tests of code above the layer: the layer started headless in this process,
// on a fresh private PC state (blank screen of 07h blanks, cursor home, empty keyboard, full-
// screen window, attribute 07h, colour mode). Call it again to start over. Keys come from
// pc::PushKeys (keyboard/KeyInjection.h) or a key script; a wait for a key with nothing left
// throws std::runtime_error instead of ending the process.
#pragma once

#include <string>
#include <string_view>

namespace pc::detail {

void StartHeadlessForTests(int videoMode = 3);
// Key script whose chunks are released as in a headless run (<idle>, <snap NAME>).
void UseKeyScriptForTests(std::string_view script);
// The snapshot of the current screen in the snapshot file format.
std::string SnapshotText();
// Snapshots named in a key script go here (empty: none are written).
void SetSnapshotDirForTests(const std::string& dir);

}  // namespace pc::detail
