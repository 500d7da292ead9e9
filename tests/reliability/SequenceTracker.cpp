#include "SequenceTracker.h"

void SequenceTracker::Accept(const uint8_t* data, int32_t len) {
    uint32_t seq = 0;
    if (len < 0 || !SequencedPayload::Check(data, size_t(len), &seq)) {
        ++corrupt_;
        return;
    }
    ++received_;
    if (seq < next_) {
        ++reordered_; // late or repeated
        return;
    }
    lost_ += seq - next_; // a gap: everything skipped is gone
    next_ = seq + 1;
}
