#pragma once
#include "win32/UniqueEvent.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

// Owns one worker thread and the manual-reset event that tells it to stop. The worker must
// include that event (Start writes it to the worker's stop slot) in every blocking wait, apart
// from waiting out I/O that it has just cancelled; that is what lets Join wait without a time-out.
class WorkerThread {
  public:
    WorkerThread() = default;
    ~WorkerThread() { Join(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs proc(param) on a new thread, first writing the stop event to *stopSlot (a field of
    // param) so the worker finds it. False when the event or the thread could not be made;
    // param is then still the caller's. A worker still running is joined first. The event is made
    // by the first Start and serves every later worker of this owner, reset for each.
    bool Start(LPTHREAD_START_ROUTINE proc, void* param, HANDLE* stopSlot);
    bool Running() const { return thread_.Valid(); }
    // Asks the worker to stop.
    void Stop();
    // Stops the worker, waits until it has ended and releases the thread.
    void Join();
    // Waits until the worker has ended by itself (it is past every wait), then releases it.
    void WaitEnded();

  private:
    UniqueHandle thread_;
    UniqueEvent stop_;
};
