#pragma once
#include "pipe/CClientProcMsgControllerEventHandler.h"

#include <atomic>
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
    // The finer cause of the latest failure the controller reported (a result code's cause
    // from the public header), set before the failure is reported; 0 before any.
    virtual int32_t LastCause() { return lastCause.load(); }
    // The process id of the peer of the open connection; 0 without one.
    virtual uint32_t PeerProcessId() { return 0; }

  protected:
    // Written by the host thread and by threads that send.
    std::atomic<int32_t> lastCause{0};
    CClientProcMsgControllerEventHandler* eventHandler = nullptr;
};
