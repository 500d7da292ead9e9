#pragma once
#include "ChannelLink.h"

#include <VexlorProcMsgHelper.h>
#include <string>

// The game process's end of the channel, through the DLL's public interface only.
class ChannelClientLink : public ChannelLink, private IClientProcMsgObjectEventHandler {
  public:
    ChannelClientLink() = default;
    ~ChannelClientLink() override;

    // Creates and initialises the client object with this link as its observer; Connect does it
    // when it has not been done.
    bool Make();
    bool Connect(const std::string& shortName);
    bool Send(const uint8_t* data, int32_t len) override;

  private:
    void OnConnected(IClientProcMsgObject* object) override;
    void OnConnectFailed(IClientProcMsgObject* object, ProcMsgResult code) override;
    void OnDisconnected(IClientProcMsgObject* object) override;
    void OnReceive(IClientProcMsgObject* object, int32_t length, const void* data) override;

    IClientProcMsgObject* object_ = nullptr;
};
