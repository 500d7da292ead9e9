// What one end of the channel hears from its object, on the thread that drives it.
#pragma once
#include "VexlorProcMsgHelper.h"

class ChannelEvents {
  public:
    virtual void Connected() = 0;
    virtual void ConnectFailed(ProcMsgResult code) = 0;
    virtual void Disconnected() = 0;
    virtual void Received(int32_t length, const void* data) = 0;

  protected:
    ~ChannelEvents() {}
};
