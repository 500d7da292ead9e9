#pragma once
#include "ChannelLink.h"

#include <VexlorProcMsgHelper.h>
#include <string>

// The main process's end of the channel, through the DLL's public interface only.
class ChannelServerLink : public ChannelLink, private IServerProcMsgObjectEventHandler {
  public:
    ChannelServerLink() = default;
    ~ChannelServerLink() override;

    // Creates and initialises the server object with this link as its observer; Listen does it
    // when it has not been done.
    bool Make();
    // Creates the pipe and starts waiting; the short name goes to the peer.
    bool Listen(std::string& shortName);
    bool WaitClient(uint32_t timeoutMs);
    bool Send(const uint8_t* data, int32_t len) override;
    // Waits for the peer to go away after it was told to end.
    bool WaitDisconnected(uint32_t timeoutMs);

  private:
    void OnConnected(IServerProcMsgObject* object) override;
    void OnConnectFailed(IServerProcMsgObject* object, ProcMsgResult code) override;
    void OnDisconnected(IServerProcMsgObject* object) override;
    void OnReceive(IServerProcMsgObject* object, int32_t length, const void* data) override;

    IServerProcMsgObject* object_ = nullptr;
};
