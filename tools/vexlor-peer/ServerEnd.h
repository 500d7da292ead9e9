// The serving end: a server object, its pipe and the wait for the client.
#pragma once
#include "ChannelEnd.h"

#include <string>

class ServerEnd : public ChannelEnd, private IServerProcMsgObjectEventHandler {
  public:
    explicit ServerEnd(ChannelEvents& events);
    ~ServerEnd() override;
    ServerEnd(const ServerEnd&) = delete;
    ServerEnd& operator=(const ServerEnd&) = delete;

    // Creates the pipe and starts the wait for a client; the outcome arrives as Connected or
    // ConnectFailed. Returns the code of a failed CreatePipe, else ProcMsgOk.
    ProcMsgResult Open();
    const std::string& PipeName() const { return pipeName_; }

    ProcMsgResult Send(int32_t length, const void* data) override;
    void HangUp() override;

  private:
    void OnConnected(IServerProcMsgObject*) override { events_.Connected(); }
    void OnConnectFailed(IServerProcMsgObject*, ProcMsgResult code) override {
        events_.ConnectFailed(code);
    }
    void OnDisconnected(IServerProcMsgObject*) override { events_.Disconnected(); }
    void OnReceive(IServerProcMsgObject*, int32_t length, const void* data) override {
        events_.Received(length, data);
    }

    ChannelEvents& events_;
    IServerProcMsgObject* object_;
    std::string pipeName_;
};
