/*
 * Runs one worker at a time. Start joins the previous worker before it resets the stop event they
 * share: a reset while that worker still ran could hide the stop from it.
 */
#include "win32/WorkerThread.h"

bool WorkerThread::Start(LPTHREAD_START_ROUTINE proc, void* param, HANDLE* stopSlot) {
    Join();
    if (stop_.Valid())
        stop_.Reset();
    else
        stop_ = UniqueEvent::Manual();
    if (!stop_.Valid())
        return false;
    *stopSlot = stop_.Get();
    thread_.Reset(CreateThread(nullptr, 0, proc, param, 0, nullptr));
    return thread_.Valid();
}

void WorkerThread::Stop() {
    stop_.Set();
}

void WorkerThread::Join() {
    Stop();
    WaitEnded();
}

void WorkerThread::WaitEnded() {
    if (thread_.Valid()) {
        // No time-out: every blocking wait of a worker includes the stop event.
        WaitForSingleObject(thread_.Get(), INFINITE);
    }
    thread_.Reset();
}
