#pragma once
#include <functional>

// Dispatches this thread's window messages until done() holds or timeoutMs have passed;
// returns done(). Keeps tests that wait for posted events short and free of hangs.
bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs);

// Dispatches this thread's window messages for ms milliseconds.
void PumpFor(unsigned ms);
