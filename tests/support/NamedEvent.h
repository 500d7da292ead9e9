#pragma once
#include "win32/UniqueEvent.h"

#include <windows.h>

#include <string>

// A named manual-reset event that a peer process signals or waits on; unique in this process.
class NamedEvent {
  public:
    NamedEvent();

    const std::string& Name() const { return name_; }
    bool Wait(DWORD ms) { return event_.Wait(ms); }
    void Signal() { event_.Set(); }

  private:
    std::string name_;
    UniqueEvent event_;
};
