#pragma once
#include "SequencedPayload.h"

#include <cstdint>

// Judges a stream of SequencedPayload messages that should arrive numbered 0, 1, 2, ...
class SequenceTracker {
  public:
    void Accept(const uint8_t* data, int32_t len);
    // A new stream whose first number is next; the counts carry on.
    void Restart(uint32_t next) { next_ = next; }

    uint32_t Next() const { return next_; }
    uint64_t Received() const { return received_; }
    uint64_t Lost() const { return lost_; }
    uint64_t Reordered() const { return reordered_; }
    uint64_t Corrupt() const { return corrupt_; }
    bool Clean() const { return lost_ == 0 && reordered_ == 0 && corrupt_ == 0; }

  private:
    uint32_t next_ = 0;
    uint64_t received_ = 0;
    uint64_t lost_ = 0;
    uint64_t reordered_ = 0;
    uint64_t corrupt_ = 0;
};
