#pragma once
#include "pipe/CClientProcMsgControllerEventHandler.h"

#include <cstdint>

// The operations a client messaging object drives; CPipeClient is the implementation.
class CClientProcMsgController {
  public:
    virtual ~CClientProcMsgController() = default;
    virtual void SetEventHandler(CClientProcMsgControllerEventHandler* handler) {
        eventHandler = handler;
    }
    virtual void ClearEventHandler() { eventHandler = nullptr; }
    virtual int32_t Init() { return 1; }
    virtual void Uninit() {}
    virtual int32_t SendData(int32_t /*length*/, const uint8_t* /*data*/) { return 0; }
    virtual int32_t Connect(const char* /*shortName*/) { return 0; }
    virtual void ClosePipe() {}
    virtual int32_t IsConnected() { return 0; }

  protected:
    CClientProcMsgControllerEventHandler* eventHandler = nullptr;
};
