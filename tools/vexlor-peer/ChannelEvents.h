// What one end of the channel hears from its object, on the thread that drives it.
#pragma once
#include "VexlorProcMsgHelper.h"

class ChannelEvents {
  public:
    // peerProcessId: the process at the other end, 0 when the system cannot tell.
    virtual void Connected(uint32_t peerProcessId) = 0;
    // cause: the object's finer account of code.
    virtual void ConnectFailed(ProcMsgResult code, ProcMsgResult cause) = 0;
    virtual void Disconnected() = 0;
    virtual void Received(int32_t length, const void* data) = 0;

  protected:
    ~ChannelEvents() {}
};
