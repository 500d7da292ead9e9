/*
 * Runs one thread at a time, paired with an event that asks it to end. Start first joins any
 * earlier run, then publishes the new event through stopSlot before the thread exists, so the
 * worker finds it there.
 */
#include "WorkerThread.h"

bool WorkerThread::Start(LPTHREAD_START_ROUTINE proc, void* param, HANDLE* stopSlot) {
    Join();
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!stop_)
        return false;
    *stopSlot = stop_;
    thread_ = CreateThread(nullptr, 0, proc, param, 0, nullptr);
    if (!thread_) {
        CloseHandle(stop_);
        stop_ = nullptr;
        return false;
    }
    return true;
}

void WorkerThread::Stop() {
    if (stop_)
        SetEvent(stop_);
}

void WorkerThread::Join() {
    Stop();
    WaitEnded();
}

void WorkerThread::WaitEnded() {
    if (thread_) {
        // No time-out: every blocking wait of a worker includes the stop event.
        WaitForSingleObject(thread_, INFINITE);
    }
    // Closed only after the wait, since the worker may be waiting on the stop event until it ends.
    Release();
}

void WorkerThread::Release() {
    if (thread_) {
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    if (stop_) {
        CloseHandle(stop_);
        stop_ = nullptr;
    }
}
