#pragma once
#include <windows.h>

// Holds a slim reader/writer lock for one scope: the one kind of lock the library uses, for the
// little that a worker thread and the host thread share beyond posted messages.
class LockHold {
  public:
    enum class Mode { kExclusive, kShared };

    explicit LockHold(SRWLOCK* lock, Mode mode = Mode::kExclusive) : lock_(lock), mode_(mode) {
        if (mode_ == Mode::kShared)
            AcquireSRWLockShared(lock_);
        else
            AcquireSRWLockExclusive(lock_);
    }
    ~LockHold() {
        if (mode_ == Mode::kShared)
            ReleaseSRWLockShared(lock_);
        else
            ReleaseSRWLockExclusive(lock_);
    }
    LockHold(const LockHold&) = delete;
    LockHold& operator=(const LockHold&) = delete;

  private:
    SRWLOCK* lock_;
    Mode mode_;
};
