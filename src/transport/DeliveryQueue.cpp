/*
 * Holds records in order, with an end mark, under one lock, so one thread can push while another
 * takes; the end is handed out only after every record has left.
 */
#include "transport/DeliveryQueue.h"
#include "win32/SlimLock.h"

#include <exception>
#include <utility>

bool DeliveryQueue::Push(std::unique_ptr<uint8_t[]> record) {
    const SlimLock::Exclusive hold(lock_);
    try {
        records_.push_back(std::move(record));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void DeliveryQueue::Withdraw(const uint8_t* record) {
    const SlimLock::Exclusive hold(lock_);
    // Only the newest record can be withdrawn; one already taken no longer matches.
    if (!records_.empty() && records_.back().get() == record)
        records_.pop_back();
}

void DeliveryQueue::MarkEnd() {
    const SlimLock::Exclusive hold(lock_);
    end_ = true;
}

std::unique_ptr<uint8_t[]> DeliveryQueue::TakeIf(const void* named) {
    const SlimLock::Exclusive hold(lock_);
    // The pointer is only compared, never dereferenced, so a stale or foreign value is harmless
    // here.
    if (!named || records_.empty() || records_.front().get() != named)
        return nullptr;
    std::unique_ptr<uint8_t[]> record = std::move(records_.front());
    records_.pop_front();
    return record;
}

bool DeliveryQueue::TakeEnd() {
    const SlimLock::Exclusive hold(lock_);
    if (!end_ || !records_.empty())
        return false;
    end_ = false;
    return true;
}

bool DeliveryQueue::EndMarked() {
    const SlimLock::Exclusive hold(lock_);
    return end_;
}

void DeliveryQueue::Clear() {
    std::deque<std::unique_ptr<uint8_t[]>> dropped;
    {
        // Swapped out under the lock, so the records are freed after it is released.
        const SlimLock::Exclusive hold(lock_);
        dropped.swap(records_);
        end_ = false;
    }
}
