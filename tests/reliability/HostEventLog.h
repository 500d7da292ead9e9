#pragma once
#include "SequenceTracker.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

// Everything the host hears from one end of the channel, in order, with the thread it came on.
// Received messages are judged as SequencedPayload streams.
class HostEventLog {
  public:
    enum Kind { kConnected, kConnectFailed, kReceive, kDisconnected };
    struct Entry {
        Kind kind;
        int32_t code;
        DWORD thread;
    };

    // Sees every received message as it arrives, before the log judges it.
    std::function<void(int32_t length, const uint8_t* data)> onReceive;

    void Connected() { Add(kConnected, 0); }
    void ConnectFailed(int32_t code) { Add(kConnectFailed, code); }
    void Received(int32_t length, const uint8_t* data);
    void Disconnected() { Add(kDisconnected, 0); }

    int Count(Kind kind) const;
    const std::vector<Entry>& Entries() const { return entries_; }
    // True when every event came on this thread.
    bool AllOn(DWORD thread) const;
    // True when nothing came after the first disconnect.
    bool NothingAfterDisconnect() const;
    const SequenceTracker& Tracker() const { return tracker_; }

  private:
    void Add(Kind kind, int32_t code);

    std::vector<Entry> entries_;
    int counts_[4] = {};
    SequenceTracker tracker_;
};
