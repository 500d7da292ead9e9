#pragma once
#include <cstdint>

// What a server controller reports to the object above it, on the owner's thread.
class CServerProcMsgControllerEventHandler {
  public:
    virtual void OnConnected() = 0;
    virtual void OnConnectFailed(int32_t code) = 0;
    // data belongs to the receiver and is valid only during the call.
    virtual void OnReceive(int32_t length, const uint8_t* data) = 0;
    virtual void OnDisconnected() = 0;

  protected:
    ~CServerProcMsgControllerEventHandler() = default;
};
