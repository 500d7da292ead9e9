// The serving end: a server object, its pipe and the wait for the client.
#pragma once
#include "ObjectEnd.h"

#include <string>

class ServerEnd : public ObjectEnd<IServerProcMsgObject, IServerProcMsgObjectEventHandler> {
  public:
    explicit ServerEnd(ChannelEvents& events);

    // Creates the pipe and starts the wait for a client; the outcome arrives as Connected or
    // ConnectFailed. Returns the code of a failed CreatePipe, else ProcMsgOk.
    ProcMsgResult Open();
    const std::string& PipeName() const { return pipeName_; }

  private:
    std::string pipeName_;
};
