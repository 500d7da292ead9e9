#pragma once
#include <windows.h>

// A slim reader/writer lock, not recursive, with scoped holders. The system's own: it allocates
// nothing and makes no thread or handle, so loading and unloading the library leaves nothing.
class SlimLock {
  public:
    SlimLock() = default;
    SlimLock(const SlimLock&) = delete;
    SlimLock& operator=(const SlimLock&) = delete;

    class Exclusive {
      public:
        explicit Exclusive(SlimLock& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_.lock_); }
        // Calls contended() first when another thread holds the lock, then waits for it.
        template <class Contended> Exclusive(SlimLock& lock, Contended contended) : lock_(lock) {
            if (!TryAcquireSRWLockExclusive(&lock_.lock_)) {
                contended();
                AcquireSRWLockExclusive(&lock_.lock_);
            }
        }
        ~Exclusive() { ReleaseSRWLockExclusive(&lock_.lock_); }
        Exclusive(const Exclusive&) = delete;
        Exclusive& operator=(const Exclusive&) = delete;

      private:
        SlimLock& lock_;
    };

    class Shared {
      public:
        explicit Shared(SlimLock& lock) : lock_(lock) { AcquireSRWLockShared(&lock_.lock_); }
        ~Shared() { ReleaseSRWLockShared(&lock_.lock_); }
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;

      private:
        SlimLock& lock_;
    };

  private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};
