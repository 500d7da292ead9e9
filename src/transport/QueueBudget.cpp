#include "transport/QueueBudget.h"

bool QueueBudget::Open() {
    outstanding_ = 0;
    // A signal left over from an earlier reader does no harm: Take resets the event before it
    // waits.
    if (!room_.Valid())
        room_ = UniqueEvent::Manual();
    return room_.Valid();
}

bool QueueBudget::Take(LONG units, HANDLE stop) {
    outstanding_ += units;
    const HANDLE waits[2] = {room_.Get(), stop};
    while (outstanding_.load() > limit_) {
        room_.Reset();
        // The owner may have made room between the test and the reset, and its signal is gone.
        if (outstanding_.load() <= limit_)
            break;
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
            outstanding_ -= units;
            return false;
        }
    }
    return true;
}

void QueueBudget::Give(LONG units) {
    // Only the step back to the limit wakes a waiting reader; a reader reserves at most one
    // message's units, so draining the queue always takes that step.
    const LONG before = outstanding_.fetch_sub(units);
    if (before > limit_ && before - units <= limit_)
        room_.Set();
}
