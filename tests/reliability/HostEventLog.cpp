/*
 * Records events in arrival order with a count per kind, and feeds received messages to the
 * sequence tracker.
 */
#include "HostEventLog.h"

void HostEventLog::Add(Kind kind, int32_t code) {
    entries_.push_back(Entry{kind, code, GetCurrentThreadId()});
    ++counts_[kind];
}

void HostEventLog::Received(int32_t length, const uint8_t* data) {
    Add(kReceive, length);
    // The entry is already counted here, but the tracker has not yet judged the message.
    if (onReceive)
        onReceive(length, data);
    tracker_.Accept(data, length);
}

int HostEventLog::Count(Kind kind) const {
    return counts_[kind];
}

bool HostEventLog::AllOn(DWORD thread) const {
    for (const Entry& e : entries_) {
        if (e.thread != thread)
            return false;
    }
    return true;
}

bool HostEventLog::NothingAfterDisconnect() const {
    bool gone = false;
    for (const Entry& e : entries_) {
        if (gone)
            return false;
        // Never falls back to false, because any entry after a disconnect returns above.
        gone = e.kind == kDisconnected;
    }
    return true;
}
