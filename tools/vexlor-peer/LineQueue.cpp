/*
 * Guards the lines with one mutex and mirrors their state in a manual-reset event, changed under
 * that mutex so the two agree.
 */
#include "LineQueue.h"

LineQueue::LineQueue(size_t capacity)
    : capacity_(capacity), ready_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

LineQueue::~LineQueue() {
    if (ready_)
        CloseHandle(ready_);
}

void LineQueue::Push(std::string line) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Only Pop makes room; End does not wake a waiting Push.
    room_.wait(lock, [this] { return lines_.size() < capacity_; });
    lines_.push_back(std::move(line));
    SetEvent(ready_);
}

void LineQueue::End() {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    SetEvent(ready_);
}

bool LineQueue::Pop(std::string* line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (lines_.empty()) {
        // After End the event stays set, so the driving side still wakes and can find the queue
        // drained.
        if (!ended_)
            ResetEvent(ready_);
        return false;
    }
    *line = std::move(lines_.front());
    lines_.pop_front();
    room_.notify_one();
    return true;
}

bool LineQueue::Drained() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_ && lines_.empty();
}
