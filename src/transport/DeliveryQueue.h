#pragma once
#include "win32/SlimLock.h"

#include <cstdint>
#include <deque>
#include <memory>

// The delivery records that a reader has queued for its owner and the owner has not taken,
// oldest first, with whether the reader has reached its end. The reader queues a record before
// it posts the WM_PIPE_DATA that names it, and marks the end before it posts WM_PIPE_BROKEN;
// the owner acts on a message only for what is queued here. A message posted by anybody else
// therefore frees nothing and reports nothing: at most it takes the oldest record, or the end
// once every record has been taken, a moment early and in order.
//
// The reader thread and the owner's thread share it; a small lock guards the records, and each
// side holds it only to add, look at or take one.
class DeliveryQueue {
  public:
    DeliveryQueue() = default;
    DeliveryQueue(const DeliveryQueue&) = delete;
    DeliveryQueue& operator=(const DeliveryQueue&) = delete;

    // Reader: queues a record; false, and the record freed, without memory for the entry.
    bool Push(std::unique_ptr<uint8_t[]> record);
    // Reader, when the post for the record it queued last failed: takes it back.
    void Withdraw(const uint8_t* record);
    // Reader, on its way out.
    void MarkEnd();

    // Owner: the oldest record when that is named; null otherwise.
    std::unique_ptr<uint8_t[]> TakeIf(const void* named);
    // Owner: true once when the end is marked and every record has been taken.
    bool TakeEnd();
    // Whether an end is marked and not yet taken.
    bool EndMarked();
    // Owner, once the reader has ended: frees every record, forgets the end.
    void Clear();

  private:
    SlimLock lock_;
    std::deque<std::unique_ptr<uint8_t[]>> records_;
    bool end_ = false;
};
