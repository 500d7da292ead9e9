#pragma once
#include "CServerProcMsgControllerEventHandler.h"
#include "HostEndpoint.h"

class CPipeServer;

// A CPipeServer driven as its messaging object drives it.
class ServerControllerEndpoint : public HostEndpoint, public CServerProcMsgControllerEventHandler {
  public:
    ServerControllerEndpoint();
    ~ServerControllerEndpoint() override;

    bool IsServer() const override { return true; }
    std::string Prepare() override;
    bool Connect(const std::string& shortName, DWORD timeoutMs) override;
    int32_t Send(const std::vector<uint8_t>& message) override;
    int32_t IsConnected() override;
    void ClosePipe() override;
    void Release() override;

    void OnConnected() override { log_.Connected(); }
    void OnConnectFailed(int32_t code) override { log_.ConnectFailed(code); }
    void OnReceive(int32_t length, const uint8_t* data) override { log_.Received(length, data); }
    void OnDisconnected() override { log_.Disconnected(); }

  private:
    CPipeServer* server_;
};
