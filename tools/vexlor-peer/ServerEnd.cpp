#include "ServerEnd.h"

ServerEnd::ServerEnd(ChannelEvents& events)
    : ObjectEnd(
          events, CreateServerProcMsgObject(),
          {&ReleaseServerProcMsgObject, &ProcMsgServerLastCause, &ProcMsgServerClientProcessId}) {}

ProcMsgResult ServerEnd::Open() {
    IServerProcMsgObject* server = Initialised();
    if (!server)
        return ProcMsgNotInitialised;
    char name[32] = {};
    const ProcMsgResult created = server->CreatePipe(name, sizeof name);
    if (created != ProcMsgOk)
        return created;
    pipeName_ = name;
    // 0 when the wait could not start (no hidden window, no thread): no outcome will come.
    return server->WaitConnect() ? ProcMsgOk : ProcMsgConnectFailed;
}
