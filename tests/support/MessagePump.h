// Running the GUI thread's message loop from a test.
#pragma once
#include <functional>

// Handles messages until done() answers true or timeoutMs pass; answers done().
bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs = 3000);
// Handles messages for ms milliseconds.
void PumpFor(unsigned ms);
