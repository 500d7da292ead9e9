// The connecting end: a client object opening the server's pipe by its short name.
#pragma once
#include "ObjectEnd.h"

class ClientEnd : public ObjectEnd<IClientProcMsgObject, IClientProcMsgObjectEventHandler> {
  public:
    explicit ClientEnd(ChannelEvents& events);

    // Connected or ConnectFailed has been called when this returns (unless the DLL gave no
    // object: then it returns false and nothing was called).
    bool Open(const char* pipeName);
};
