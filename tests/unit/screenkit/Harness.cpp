#include "Harness.h"

#include "keyboard/KeyInjection.h"
#include "video/TestScreen.h"

void StartHeadlessScreen(bool mono) { pc::detail::StartHeadlessForTests(mono ? 7 : 3); }

// As a key script: the keys reach the buffer when a dialog waits for a key, so that a dialog
// that flushes the buffer before its wait still reads them.
void PushKeys(const std::string& script) { pc::detail::UseKeyScriptForTests(script); }

void TypeAhead(const std::string& script) { pc::PushKeys(script); }
