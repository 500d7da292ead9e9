/*
 * Runs a CPipeServer as one end of a test connection: Prepare and Connect drive it, and its events
 * pass straight through the overrides into log_.
 */
#pragma once
#include "pipe/CPipeServer.h"
#include "ControllerEndpoint.h"

// A CPipeServer driven as its messaging object drives it.
class ServerControllerEndpoint : public ControllerEndpoint<CPipeServer>,
                                 public CServerProcMsgControllerEventHandler {
  public:
    ServerControllerEndpoint();
    // Released here because the handler base is destroyed before ControllerEndpoint, so a release
    // left to that destructor would come after these overrides are gone.
    ~ServerControllerEndpoint() override { Release(); }

    bool IsServer() const override { return true; }
    std::string Prepare() override;
    bool Connect(const std::string& shortName, DWORD timeoutMs) override;

    void OnConnected() override { log_.Connected(); }
    void OnConnectFailed(int32_t code) override { log_.ConnectFailed(code); }
    void OnReceive(int32_t length, const uint8_t* data) override { log_.Received(length, data); }
    void OnDisconnected() override { log_.Disconnected(); }
};
