#pragma once
#include "IBenchLink.h"

#include <functional>
#include <windows.h>

// What both ends of the library's channel share: messages arrive through observer calls from
// this thread's message loop, which ReceiveOne runs as a host runs it (GetMessage and
// DispatchMessage), until one message has been handed on.
class ChannelLink : public IBenchLink {
  public:
    ChannelLink();
    ChannelLink(const ChannelLink&) = delete;
    ChannelLink& operator=(const ChannelLink&) = delete;
    ~ChannelLink() override;

    bool ReceiveOne(const Sink& sink, uint32_t timeoutMs) override;
    // Runs the message loop until done() holds or timeoutMs have passed; returns done().
    bool PumpUntil(const std::function<bool()>& done, uint32_t timeoutMs);
    // Dispatches what is queued for this thread now, without waiting for more.
    void PumpPending();
    // Hands every message to sink as it arrives, from any message loop of this thread, until
    // called again with an empty sink; ReceiveOne is not used meanwhile. For many links at once.
    void Collect(Sink sink) { collector_ = std::move(sink); }

  protected:
    // From the observer's OnReceive.
    void Deliver(int32_t length, const void* data);
    void MarkConnected(bool connected) { (connected ? connected_ : failed_) = true; }
    void MarkBroken() { broken_ = true; }
    bool Connected() const { return connected_; }
    bool Failed() const { return failed_ || broken_; }

  private:
    UINT_PTR timer_ = 0; // wakes the loop now and then, so a deadline is noticed
    const Sink* sink_ = nullptr;
    Sink collector_;
    bool delivered_ = false;
    bool stray_ = false; // a message arrived while nobody waited for one
    bool connected_ = false;
    bool failed_ = false;
    bool broken_ = false;
};
