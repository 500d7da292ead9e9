#pragma once
#include "CClientProcMsgControllerEventHandler.h"
#include "HostEndpoint.h"

class CPipeClient;

// A CPipeClient driven as its messaging object drives it.
class ClientControllerEndpoint : public HostEndpoint, public CClientProcMsgControllerEventHandler {
  public:
    ClientControllerEndpoint();
    ~ClientControllerEndpoint() override;

    bool IsServer() const override { return false; }
    std::string Prepare() override;
    bool Connect(const std::string& shortName, DWORD timeoutMs) override;
    int32_t Send(const std::vector<uint8_t>& message) override;
    int32_t IsConnected() override;
    void ClosePipe() override;
    void Release() override;

    void OnReceive(int32_t length, const uint8_t* data) override { log_.Received(length, data); }
    void OnConnected() override { log_.Connected(); }
    void OnConnectFailed(int32_t code) override { log_.ConnectFailed(code); }
    void OnDisconnected() override { log_.Disconnected(); }

  private:
    CPipeClient* client_;
};
