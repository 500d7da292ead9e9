#pragma once
#include "win32/UniqueEvent.h"

#include <windows.h>

#include <atomic>

// How many units a reader has posted to its owner that the owner has not taken yet. The reader
// waits while more than the limit is outstanding; until then neither side makes a system call,
// since under load every wait or signal is a round trip to the kernel (or to wineserver).
class QueueBudget {
  public:
    explicit QueueBudget(LONG limit) : limit_(limit) {}
    QueueBudget(const QueueBudget&) = delete;
    QueueBudget& operator=(const QueueBudget&) = delete;

    // Owner, before the reader starts: nothing outstanding.
    void Open() { outstanding_ = 0; }
    // Reader: reserves units, waiting while the owner lags behind; false, with nothing
    // reserved, when stop is signalled first (or no event to wait on could be made).
    bool Take(LONG units, HANDLE stop);
    // Owner when it takes a message, or the reader for a post that failed.
    void Give(LONG units);

  private:
    const LONG limit_;
    std::atomic<LONG> outstanding_{0};
    // Set when outstanding falls back to the limit; reset before each wait. Made by the first
    // reader that has to wait and kept with the budget, so a connection whose owner keeps up
    // makes none. Only readers write room_; roomSignal_ shows its handle to the owner.
    UniqueEvent room_;
    std::atomic<HANDLE> roomSignal_{nullptr};
};
