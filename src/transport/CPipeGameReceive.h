#pragma once
#include "transport/CEncryptBase.h"
#include "transport/CPipeGameReceiveEventHandler.h"
#include "transport/DeliveryQueue.h"
#include "transport/QueueBudget.h"
#include "win32/EndSignal.h"
#include "win32/HiddenWindow.h"
#include "win32/PrivateMessages.h"
#include "win32/UniqueEvent.h"
#include "win32/WorkerThread.h"

#include <windows.h>

#include <cstdint>

// Numbers the delivery window classes of the process; the first window is number 1.
extern int32_t g_nReceiveWndCount;

// The receiving half of one connection. A reader thread reads and decrypts frames and posts each
// message, or the broken pipe, to a hidden window of the thread that called Start; that window's
// procedure calls the event handler there.
//
// The owner stops the reader (StopReader) before it closes the pipe, so the reader never reads
// from a handle value that may already name another object; Close and the destructor stop it too
// before they release anything the reader uses. A reader stopped this way still reports the
// broken pipe while the window exists.
//
// The operations are virtual in a fixed slot order, the layout the class has always had; nothing
// derives from it.
class CPipeGameReceive final {
  public:
    // Messages wait in the owner's queue within a budget of this many units of 4 KiB (a message
    // takes 1 + length / 4096); the reader waits for the owner to take some before it posts more.
    // An owner that does not pump for a while thus makes the pipe hold the peer back, instead of
    // its queue growing without bound, or, on Windows, whose queues take 10000 posted messages,
    // instead of PostMessageA failing and the message being lost.
    static constexpr LONG kQueueBudgetUnits = 1024;
    static LONG QueueUnits(int32_t length) { return 1 + length / 4096; }

    // Why the latest Start returned false.
    enum class StartFailure { kNone, kNoWindow, kNoReader };

    CPipeGameReceive();
    CPipeGameReceive(const CPipeGameReceive&) = delete;
    CPipeGameReceive& operator=(const CPipeGameReceive&) = delete;
    ~CPipeGameReceive();

    // Binds to the handle in *pipeHandle (read once, now) and starts the reader; nothing happens
    // when it holds INVALID_HANDLE_VALUE. A receiver still started is closed first. False, and
    // nothing left started, when the window or the reader cannot be made: nothing read could
    // ever be delivered.
    virtual bool Start(HANDLE* pipeHandle, CEncryptBase* cipher);
    StartFailure LastStartFailure() const { return startFailure_; }
    // Stops the reader, frees deliveries still queued, destroys the window, unbinds.
    virtual void Close();
    virtual HWND GetWindow();
    virtual int32_t CloseEvent();
    virtual void FireData(int32_t length, const uint8_t* data);
    virtual void FireBroken();
    virtual void SetEventHandler(CPipeGameReceiveEventHandler* handler);
    virtual void ClearEventHandler();

    // Set from any thread, this signal makes the reader end as if the pipe had broken, without
    // waiting for it: it posts WM_PIPE_BROKEN (waiting for room as for any post) and ends. For a
    // send cut on another thread. Its event is made with the receiver (or by a Start, if that
    // failed) and kept until destruction.
    EndSignal* EndReads() { return &endReads_; }

    // Ends the reader and waits for it; it posts WM_PIPE_BROKEN on its way out if the window
    // exists (and when the queue stayed full, the end comes from the window's timer instead).
    // Safe to call at any time, also when no reader runs.
    void StopReader();

    // On the owner's thread, once the reader has ended: hands the handler, now and in order, every
    // message and the end that are still queued for it (or owed), instead of leaving them to the
    // message loop. For an owner that starts another connection on this receiver before its loop
    // runs: what the earlier connection read is not lost, and its end comes first.
    void DeliverQueued();

  private:
    static LRESULT CALLBACK ReceiveWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static DWORD WINAPI ReceiveThreadProc(void* param);
    void DropQueuedDeliveries();

    WorkerThread reader_;
    HiddenWindow window_;
    HANDLE* pipeHandle_ = nullptr;
    UniqueEvent event_;
    // Ends the reader's reads; set by StopReader, or by the sender on a cut.
    EndSignal endReads_;
    QueueBudget budget_{kQueueBudgetUnits};
    DeliveryQueue deliveries_;
    bool brokenTimer_ = false; // the timer for an end not yet taken is set
    CEncryptBase* cipher_ = nullptr;
    CPipeGameReceiveEventHandler* eventHandler_ = nullptr;
    StartFailure startFailure_ = StartFailure::kNone;
};
