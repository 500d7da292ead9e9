// Lines handed from the input thread to the thread that drives the channel. Bounded, so a
// fast input waits for slow sends instead of piling up.
#pragma once
#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

class LineQueue {
  public:
    explicit LineQueue(size_t capacity);
    ~LineQueue();
    LineQueue(const LineQueue&) = delete;
    LineQueue& operator=(const LineQueue&) = delete;

    // Input side. Push waits while the queue is full.
    void Push(std::string line);
    void End();

    // Driving side. The event is set while a line or the end is waiting to be seen.
    HANDLE ReadyEvent() const { return ready_; }
    // Takes the oldest line; false when there is none (the event is then cleared, unless the
    // input has ended).
    bool Pop(std::string* line);
    // The input has ended and every line was taken.
    bool Drained();

  private:
    const size_t capacity_;
    HANDLE ready_;
    std::mutex mutex_;
    std::condition_variable room_;
    std::deque<std::string> lines_;
    bool ended_ = false;
};
