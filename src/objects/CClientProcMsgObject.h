#pragma once
#include "pipe/CClientProcMsgController.h"
#include "pipe/CClientProcMsgControllerEventHandler.h"
#include "objects/CallbackObserverList.h"
#include "objects/ObserverList.h"
#include "objects/OwnedController.h"
#include "VexlorProcMsgHelper.h"

// The client end that the game process's host holds: the twin of the server object, over one
// pipe client controller.
class CClientProcMsgObject final : public IClientProcMsgObject,
                                   private CClientProcMsgControllerEventHandler {
  public:
    using ControllerFactory = CClientProcMsgController* (*)();

    // The channel's controller, a CPipeClient; null without memory.
    static CClientProcMsgController* NewPipeClient();

    // Tests give a factory of their own; the library uses the default.
    explicit CClientProcMsgObject(ControllerFactory newController = &NewPipeClient);
    CClientProcMsgObject(const CClientProcMsgObject&) = delete;
    CClientProcMsgObject& operator=(const CClientProcMsgObject&) = delete;

    int32_t Init() override;
    int32_t Connect(const char* shortName) override;
    void ClosePipe() override;
    int32_t IsConnected() override;
    ProcMsgResult SendData(int32_t length, const void* data) override;
    void AddEvent(IClientProcMsgObjectEventHandler* handler) override;
    void RemoveEvent(IClientProcMsgObjectEventHandler* handler) override;

    // Tears down the controller and forgets the observers without telling them.
    void Uninit();

    // The library's release of this object. False when no observer call of it is in progress:
    // the teardown may go ahead. Otherwise the teardown must wait: no observer is called any
    // more, and whenIdle(the object's face) runs once the outermost call has returned.
    bool PutOffRelease(void (*whenIdle)(void* face));

    // What the flat API adds to the interface: observers as callbacks, the cause of the latest
    // failure, and the peer's process id (0 without a connection).
    int32_t AddCallbacks(const ProcMsgClientCallbacks* callbacks);
    void RemoveCallbacks(const ProcMsgClientCallbacks* callbacks);
    ProcMsgResult LastCause() const;
    uint32_t PeerProcessId() const;

  private:
    // The controller's events, in its own slot order.
    void OnReceive(int32_t length, const uint8_t* data) override;
    void OnConnected() override;
    void OnConnectFailed(int32_t code) override;
    void OnDisconnected() override;

    void FireConnected();
    void FireConnectFailed(ProcMsgResult code);
    void FireReceive(int32_t length, const void* data);
    void FireDisconnected();

    OwnedController<CClientProcMsgController, CClientProcMsgControllerEventHandler> controller;
    ObserverList<IClientProcMsgObjectEventHandler> observers;
    CallbackObserverList<IClientProcMsgObject, IClientProcMsgObjectEventHandler,
                         ProcMsgClientCallbacks>
        callbackObservers;
};
