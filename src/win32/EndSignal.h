#pragma once
#include "win32/UniqueEvent.h"

#include <atomic>
#include <windows.h>

// A request to end, for a worker that loops over calls which often complete at once: its event
// ends a wait, and its flag lets the loop look between calls without a system call (under Wine
// each look at an event is a round trip to the server, once per message).
class EndSignal {
  public:
    EndSignal() = default;
    EndSignal(const EndSignal&) = delete;
    EndSignal& operator=(const EndSignal&) = delete;

    // Makes the event on first use and keeps it; clears the request. False when no event could
    // be made.
    bool Prepare();
    // Any thread. The flag goes first: a loop that has not seen it yet sees the event at its next
    // wait.
    void Set();
    // True once Set was called since the last Prepare; no system call.
    bool IsSet() const { return set_.load(); }
    // For waits; null before the first Prepare.
    HANDLE Event() const { return event_.Get(); }

  private:
    UniqueEvent event_;
    std::atomic<bool> set_{false};
};
