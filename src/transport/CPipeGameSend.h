#pragma once
#include "transport/CEncryptBase.h"
#include "win32/EndSignal.h"
#include "win32/OverlappedCall.h"
#include "win32/SlimLock.h"
#include "win32/UniqueEvent.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

// Frames, encrypts and writes one message: the 12-byte head, then the body, as two pipe writes.
// Reads the pipe handle through the owner's field at every send, so closing it there stops sends.
// Virtual members without a base class are deliberate: the owner may be handed a stand-in.
//
// Send may be called from any thread; one frame is written at a time, whole, so frames of
// concurrent sends never interleave. The owner changes the binding and the pipe field only inside
// WhileIdle, which ends a write in progress first, so no send ever sees a half-made change.
class CPipeGameSend {
  public:
    CPipeGameSend();
    // Why the latest Send that returned 0 wrote nothing, or not all of its frame.
    enum class Failure {
        kNone,
        kNotBound,    // no pipe or cipher bound, or the binding's frame was cut earlier
        kTooLong,     // a length outside 0..kMaxMessageLen, or null data
        kNoMemory,    // no room for the cipher text
        kTimedOut,    // a write stayed pending past the send bound (kSendBoundMs)
        kPeerGone,    // the peer's end is closed
        kWriteFailed, // the write failed for another reason
    };

    CPipeGameSend(const CPipeGameSend&) = delete;
    CPipeGameSend& operator=(const CPipeGameSend&) = delete;
    virtual ~CPipeGameSend();

    // 1 when head and body were written in full; 0 otherwise, with nothing written for a null
    // data pointer, a length outside 0..kMaxMessageLen, no pipe in the owner's field, or once a
    // frame was cut (Cut).
    virtual int32_t Send(int32_t len, const uint8_t* data);
    virtual void Init(HANDLE* pipeHandle, CEncryptBase* cipher);
    virtual void Close();

    // True once a frame was begun but not finished (a write failed, timed out or was cancelled
    // after part of it went out): the peer would read the next head as the rest of this body, so
    // no frame follows on this binding. The owner ends the channel then; Init starts afresh.
    bool Cut() const { return cut_.load(); }
    // A signal that the sender sets when it cuts a frame, so that the owner hears of it even when
    // the send ran on another thread; null for none. Cleared by Init and Close.
    void SignalCutTo(EndSignal* signal);

    // Runs change() while no send is in progress: a write still pending is ended at once (its
    // send fails), and sends that come meanwhile wait for change() to finish.
    template <class Change> void WhileIdle(Change change) {
        // Only a send in progress holds the lock, so only then is there a write to end; an idle
        // sender changes without the two system calls of the halt.
        bool halted = false;
        const SlimLock::Exclusive hold(lock_, [&] {
            halt_.Set();
            halted = true;
        });
        if (halted)
            halt_.Reset();
        change();
    }
    // Read by the sending thread right after its failed Send; another thread's send may have
    // written it since.
    Failure LastFailure() const { return failure_.load(); }

  private:
    // Sets the latest failure and returns 0, the failed Send's result.
    int32_t Fail(Failure failure);
    bool Write(const void* bytes, DWORD count);
    // Called with lock_ held, so the signal belongs to the binding the frame was cut on.
    void MarkCut();

    HANDLE* pipeHandle_ = nullptr;
    UniqueEvent writeEvent_;
    OverlappedCall overlapped_;
    CEncryptBase* cipher_ = nullptr;
    std::atomic<bool> cut_{false};
    EndSignal* cutSignal_ = nullptr;
    // Held for a whole frame, and by WhileIdle; halt_ ends a pending write for WhileIdle.
    SlimLock lock_;
    UniqueEvent halt_;
    std::atomic<Failure> failure_{Failure::kNone};
};
