/*
 * Adapts the library's server object to the endpoint interface the reliability programs share.
 * Callers use Prepare for the pipe's name, then Connect; the object's events end up in log_, which
 * is where results are read.
 */
#pragma once
#include "ObjectEndpoint.h"
#include "ProcMsgLibrary.h"

// A server object of the DLL, driven through the public header only.
class ServerObjectEndpoint : public ObjectEndpoint<IServerProcMsgObject>,
                             public IServerProcMsgObjectEventHandler {
  public:
    explicit ServerObjectEndpoint(ProcMsgLibrary& library);
    // Release has to run while the event overrides below still exist, since the handler base is
    // destroyed before ObjectEndpoint.
    ~ServerObjectEndpoint() override { Release(); }

    bool IsServer() const override { return true; }
    std::string Prepare() override;
    bool Connect(const std::string& shortName, DWORD timeoutMs) override;

    // The sender is ignored in these callbacks because this endpoint registers itself with its own
    // object_ only.
    void OnConnected(IServerProcMsgObject*) override { log_.Connected(); }
    void OnConnectFailed(IServerProcMsgObject*, ProcMsgResult code) override {
        log_.ConnectFailed(code);
    }
    void OnDisconnected(IServerProcMsgObject*) override { log_.Disconnected(); }
    void OnReceive(IServerProcMsgObject*, int32_t length, const void* data) override {
        log_.Received(length, static_cast<const uint8_t*>(data));
    }
};
