/*
 * Drives a client controller directly for the shared endpoint tests. The controller reports back
 * to this same object, and each callback goes straight into the inherited log.
 */
#pragma once
#include "pipe/CPipeClient.h"
#include "ControllerEndpoint.h"

// A CPipeClient driven as its messaging object drives it.
class ClientControllerEndpoint : public ControllerEndpoint<CPipeClient>,
                                 public CClientProcMsgControllerEventHandler {
  public:
    ClientControllerEndpoint();
    // The endpoint bases do not delete controller_, so it happens here; after an explicit Release
    // the pointer is null and this does nothing.
    ~ClientControllerEndpoint() override { Release(); }

    bool IsServer() const override { return false; }
    std::string Prepare() override;
    bool Connect(const std::string& shortName, DWORD timeoutMs) override;

    void OnReceive(int32_t length, const uint8_t* data) override { log_.Received(length, data); }
    void OnConnected() override { log_.Connected(); }
    void OnConnectFailed(int32_t code) override { log_.ConnectFailed(code); }
    void OnDisconnected() override { log_.Disconnected(); }
};
