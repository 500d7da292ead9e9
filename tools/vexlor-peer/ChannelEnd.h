// One end of the channel as the peer drives it, whichever kind of object it holds.
#pragma once
#include "VexlorProcMsgHelper.h"

// What the end hears from its object, on the thread that drives it.
class ChannelEvents {
  public:
    virtual void Connected() = 0;
    virtual void ConnectFailed(ProcMsgResult code) = 0;
    virtual void Disconnected() = 0;
    virtual void Received(int32_t length, const void* data) = 0;

  protected:
    ~ChannelEvents() {}
};

class ChannelEnd {
  public:
    // Withdraws from the object and releases it; the teardown follows from the message loop.
    virtual ~ChannelEnd() {}
    virtual ProcMsgResult Send(int32_t length, const void* data) = 0;
    virtual void HangUp() = 0;
};
