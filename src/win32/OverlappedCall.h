#pragma once
#include <windows.h>

// One overlapped call at a time on a handle opened for overlapped I/O: issues it, waits for it
// within a bound and a stop event, and when the bound or the stop comes first, cancels it and
// waits until it has really ended, so the buffer and this record are free again on return.
class OverlappedCall {
  public:
    enum class Outcome {
        kAtOnce,    // finished inside the call that issued it
        kCompleted, // finished while waited for
        kLate,      // the bound or the stop came first, but it finished before the cancel took
        kFailed,    // refused, or ended with an error
        kCancelled, // the bound or the stop came first: cancelled, and ended
    };
    // True for the outcomes in which the call finished without an error.
    static bool Finished(Outcome outcome) {
        return outcome == Outcome::kAtOnce || outcome == Outcome::kCompleted ||
               outcome == Outcome::kLate;
    }

    // event: a manual-reset event that signals completion; it may be bound later.
    explicit OverlappedCall(HANDLE event = nullptr) { record_.hEvent = event; }
    OverlappedCall(const OverlappedCall&) = delete;
    OverlappedCall& operator=(const OverlappedCall&) = delete;

    void BindEvent(HANDLE event) { record_.hEvent = event; }

    // stop may be null; timeoutMs may be INFINITE.
    Outcome Read(HANDLE file, void* buffer, DWORD count, DWORD timeoutMs, HANDLE stop = nullptr);
    Outcome Write(HANDLE file, const void* bytes, DWORD count, DWORD timeoutMs,
                  HANDLE stop = nullptr);
    // A client that opened before the call counts as connected at once.
    Outcome Connect(HANDLE pipe, DWORD timeoutMs, HANDLE stop = nullptr);
    // The bytes the last read or write moved.
    DWORD Transferred() const { return transferred_; }

  private:
    void Prepare();
    Outcome Await(HANDLE file, BOOL issued, DWORD timeoutMs, HANDLE stop);

    OVERLAPPED record_{};
    DWORD transferred_ = 0;
};
