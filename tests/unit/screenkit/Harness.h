// Starting the headless screen inside a test and feeding it keys.
#pragma once

#include <string>

// A fresh headless screen and keyboard (mode 7 when `mono`), as a program finds them at start.
void StartHeadlessScreen(bool mono);
// Keys in the key-script notation, read by the next waits for a key.
void PushKeys(const std::string& script);
// Keys typed ahead: straight into the keyboard buffer, before any wait.
void TypeAhead(const std::string& script);
