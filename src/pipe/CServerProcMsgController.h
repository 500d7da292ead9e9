#pragma once
#include "pipe/CServerProcMsgControllerEventHandler.h"

#include <cstdint>

// The operations a server messaging object drives; CPipeServer is the implementation.
class CServerProcMsgController {
  public:
    virtual ~CServerProcMsgController() = default;
    virtual void SetEventHandler(CServerProcMsgControllerEventHandler* handler) {
        eventHandler = handler;
    }
    virtual void ClearEventHandler() { eventHandler = nullptr; }
    virtual int32_t Init() { return 1; }
    virtual void Uninit() {}
    virtual int32_t CreatePipe(const char* /*path*/) { return 1; }
    virtual int32_t MakePipeName(char* /*shortName*/, int32_t /*shortSize*/, char* /*path*/,
                                 int32_t /*pathSize*/) {
        return 0;
    }
    virtual int32_t SendData(int32_t /*length*/, const uint8_t* /*data*/) { return 0; }
    virtual int32_t WaitConnect() { return 0; }
    virtual void ClosePipe() {}
    virtual int32_t IsConnected() { return 0; }

  protected:
    CServerProcMsgControllerEventHandler* eventHandler = nullptr;
};
