// One end of the channel as the peer drives it, whichever kind of object it holds.
#pragma once
#include "VexlorProcMsgHelper.h"

class ChannelEnd {
  public:
    // Withdraws from the object and releases it; the teardown follows from the message loop.
    virtual ~ChannelEnd() {}
    virtual ProcMsgResult Send(int32_t length, const void* data) = 0;
    // The cause of the object's latest failure.
    virtual ProcMsgResult LastCause() = 0;
    virtual void HangUp() = 0;
};
