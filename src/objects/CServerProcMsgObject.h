#pragma once
#include "pipe/CServerProcMsgController.h"
#include "pipe/CServerProcMsgControllerEventHandler.h"
#include "objects/CallbackObserverList.h"
#include "objects/ObserverList.h"
#include "objects/OwnedController.h"
#include "VexlorProcMsgHelper.h"

// The server end that the main process's host holds: a facade over one pipe server controller
// that turns its results into codes and passes its events to the host's observers.
class CServerProcMsgObject final : public IServerProcMsgObject,
                                   private CServerProcMsgControllerEventHandler {
  public:
    using ControllerFactory = CServerProcMsgController* (*)();
    // How many names CreatePipe tries before it reports that no pipe could be made.
    static constexpr int32_t kCreatePipeTries = 8;

    // The channel's controller, a CPipeServer; null without memory.
    static CServerProcMsgController* NewPipeServer();

    // Tests give a factory of their own; the library uses the default.
    explicit CServerProcMsgObject(ControllerFactory newController = &NewPipeServer);
    ~CServerProcMsgObject();
    CServerProcMsgObject(const CServerProcMsgObject&) = delete;
    CServerProcMsgObject& operator=(const CServerProcMsgObject&) = delete;

    int32_t Init() override;
    // A pipe that cannot be made is tried again under the next name, kCreatePipeTries in all.
    ProcMsgResult CreatePipe(char* nameOut, uint32_t size) override;
    int32_t WaitConnect() override;
    void ClosePipe() override;
    int32_t IsConnected() override;
    ProcMsgResult SendData(int32_t length, const void* data) override;
    void AddEvent(IServerProcMsgObjectEventHandler* handler) override;
    void RemoveEvent(IServerProcMsgObjectEventHandler* handler) override;
    void FireConnected() override;
    void FireConnectFailed(ProcMsgResult code) override;
    void FireReceive(int32_t length, const void* data) override;
    void FireDisconnected() override;

    // Tears down the controller and forgets the observers without telling them.
    void Uninit();

    // The library's release of this object. False when no observer call of it is in progress:
    // the teardown may go ahead. Otherwise the teardown must wait: no observer is called any
    // more, and whenIdle(the object's face) runs once the outermost call has returned.
    bool PutOffRelease(void (*whenIdle)(void* face));

    // What the flat API adds to the interface: observers as callbacks, the cause of the latest
    // failure, and the peer's process id (0 without a connection).
    int32_t AddCallbacks(const ProcMsgServerCallbacks* callbacks);
    void RemoveCallbacks(const ProcMsgServerCallbacks* callbacks);
    ProcMsgResult LastCause() const;
    uint32_t PeerProcessId() const;

  private:
    // The controller's events, each passed to the dispatcher of the public table.
    void OnConnected() override;
    void OnConnectFailed(int32_t code) override;
    void OnReceive(int32_t length, const uint8_t* data) override;
    void OnDisconnected() override;

    OwnedController<CServerProcMsgController, CServerProcMsgControllerEventHandler> controller;
    ObserverList<IServerProcMsgObjectEventHandler> observers;
    CallbackObserverList<IServerProcMsgObject, IServerProcMsgObjectEventHandler,
                         ProcMsgServerCallbacks>
        callbackObservers;
};
