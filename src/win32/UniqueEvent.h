#pragma once
#include "win32/UniqueHandle.h"

#include <windows.h>

// An owned manual-reset event: the library's only kind. Empty until made with Manual or Open.
class UniqueEvent {
  public:
    UniqueEvent() = default;
    // A new manual-reset event, not signalled, named or not; empty when it could not be made.
    static UniqueEvent Manual(const char* name = nullptr);
    // An existing named event opened with access; empty when there is none.
    static UniqueEvent Open(const char* name, DWORD access);

    HANDLE Get() const { return handle_.Get(); }
    bool Valid() const { return handle_.Valid(); }
    void Close() { handle_.Reset(); }

    void Set() const;
    void Reset() const;
    // True when the event is (or within ms becomes) signalled.
    bool Wait(DWORD ms) const;

  private:
    explicit UniqueEvent(HANDLE handle) : handle_(handle) {}
    UniqueHandle handle_;
};
