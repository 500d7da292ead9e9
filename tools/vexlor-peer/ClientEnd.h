// The connecting end: a client object opening the server's pipe by its short name.
#pragma once
#include "ChannelEnd.h"

class ClientEnd : public ChannelEnd, private IClientProcMsgObjectEventHandler {
  public:
    explicit ClientEnd(ChannelEvents& events);
    ~ClientEnd() override;
    ClientEnd(const ClientEnd&) = delete;
    ClientEnd& operator=(const ClientEnd&) = delete;

    // Connected or ConnectFailed has been called when this returns (unless the DLL gave no
    // object: then it returns false and nothing was called).
    bool Open(const char* pipeName);

    ProcMsgResult Send(int32_t length, const void* data) override;
    void HangUp() override;

  private:
    void OnConnected(IClientProcMsgObject*) override { events_.Connected(); }
    void OnConnectFailed(IClientProcMsgObject*, ProcMsgResult code) override {
        events_.ConnectFailed(code);
    }
    void OnDisconnected(IClientProcMsgObject*) override { events_.Disconnected(); }
    void OnReceive(IClientProcMsgObject*, int32_t length, const void* data) override {
        events_.Received(length, data);
    }

    ChannelEvents& events_;
    IClientProcMsgObject* object_;
};
