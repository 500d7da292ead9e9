/*
 * Adapts the DLL's client interface to the shared endpoint tests: the object's callbacks land here
 * and are written to the same log the controller ends use.
 */
#pragma once
#include "ObjectEndpoint.h"
#include "ProcMsgLibrary.h"

// A client object of the DLL, driven through the public header only.
class ClientObjectEndpoint : public ObjectEndpoint<IClientProcMsgObject>,
                             public IClientProcMsgObjectEventHandler {
  public:
    explicit ClientObjectEndpoint(ProcMsgLibrary& library);
    // Runs before the base parts are destroyed, so the log and the handler still exist during
    // teardown.
    ~ClientObjectEndpoint() override { Release(); }

    bool IsServer() const override { return false; }
    std::string Prepare() override;
    bool Connect(const std::string& shortName, DWORD timeoutMs) override;

    void OnConnected(IClientProcMsgObject*) override { log_.Connected(); }
    void OnConnectFailed(IClientProcMsgObject*, ProcMsgResult code) override {
        // Stored as a plain number, which tests compare with ProcMsgResult values such as
        // ProcMsgNoSuchPipe.
        log_.ConnectFailed(code);
    }
    void OnDisconnected(IClientProcMsgObject*) override { log_.Disconnected(); }
    void OnReceive(IClientProcMsgObject*, int32_t length, const void* data) override {
        log_.Received(length, static_cast<const uint8_t*>(data));
    }
};
