#include "transport/QueueBudget.h"

bool QueueBudget::Take(LONG units, HANDLE stop) {
    outstanding_ += units;
    while (outstanding_.load() > limit_) {
        if (!roomSignal_.load()) {
            room_ = UniqueEvent::Manual();
            if (!room_.Valid()) {
                outstanding_ -= units;
                return false;
            }
            roomSignal_.store(room_.Get());
            continue; // a Give before the event was shown could not signal it: count again
        }
        room_.Reset();
        // The owner may have made room between the test and the reset, and its signal is gone.
        if (outstanding_.load() <= limit_)
            break;
        const HANDLE waits[2] = {room_.Get(), stop};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
            outstanding_ -= units;
            return false;
        }
    }
    return true;
}

void QueueBudget::Give(LONG units) {
    // Only the step back to the limit wakes a waiting reader; a reader reserves at most one
    // message's units, so draining the queue always takes that step. A reader shows its event
    // before it counts again, so a step that finds none here is seen by that count.
    const LONG before = outstanding_.fetch_sub(units);
    if (before > limit_ && before - units <= limit_)
        if (const HANDLE room = roomSignal_.load())
            SetEvent(room);
}
