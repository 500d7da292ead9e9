#pragma once
#include "pipe/CServerProcMsgControllerEventHandler.h"

#include <atomic>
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
    // The finer cause of the latest failure the controller reported (a result code's cause
    // from the public header), set before the failure is reported; 0 before any.
    virtual int32_t LastCause() { return lastCause.load(); }
    // The process id of the peer of the open connection; 0 without one.
    virtual uint32_t PeerProcessId() { return 0; }

  protected:
    // Written by the host thread and by threads that send.
    std::atomic<int32_t> lastCause{0};
    CServerProcMsgControllerEventHandler* eventHandler = nullptr;
};
