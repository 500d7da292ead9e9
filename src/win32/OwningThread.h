#pragma once
#include <windows.h>

// The thread that an object belongs to: the one that made it (or that Take was last called on).
// Entry points that must run there ask Admits, which refuses any other thread with a debug text.
class OwningThread {
  public:
    OwningThread() : id_(GetCurrentThreadId()) {}

    // Makes the calling thread the owner.
    void Take() { id_ = GetCurrentThreadId(); }
    bool IsCurrent() const { return GetCurrentThreadId() == id_; }
    // True on the owning thread; on any other it writes refusedText and is false.
    bool Admits(const char* refusedText) const;

  private:
    DWORD id_;
};
