#pragma once
#include "HostEndpoint.h"
#include "ProcMsgLibrary.h"

// A server object of the DLL, driven through the public header only.
class ServerObjectEndpoint : public HostEndpoint, public IServerProcMsgObjectEventHandler {
  public:
    explicit ServerObjectEndpoint(ProcMsgLibrary& library);
    ~ServerObjectEndpoint() override;

    bool IsServer() const override { return true; }
    std::string Prepare() override;
    bool Connect(const std::string& shortName, DWORD timeoutMs) override;
    int32_t Send(const std::vector<uint8_t>& message) override;
    int32_t IsConnected() override;
    void ClosePipe() override;
    void Release() override;

    void OnConnected(IServerProcMsgObject*) override { log_.Connected(); }
    void OnConnectFailed(IServerProcMsgObject*, ProcMsgResult code) override {
        log_.ConnectFailed(code);
    }
    void OnDisconnected(IServerProcMsgObject*) override { log_.Disconnected(); }
    void OnReceive(IServerProcMsgObject*, int32_t length, const void* data) override {
        log_.Received(length, static_cast<const uint8_t*>(data));
    }

  private:
    ProcMsgLibrary& library_;
    IServerProcMsgObject* object_;
};
