#include "ServerEnd.h"

ServerEnd::ServerEnd(ChannelEvents& events)
    : ObjectEnd(events, CreateServerProcMsgObject(), &ReleaseServerProcMsgObject) {}

ProcMsgResult ServerEnd::Open() {
    IServerProcMsgObject* server = Initialised();
    if (!server)
        return ProcMsgNotInitialised;
    char name[32] = {};
    const ProcMsgResult created = server->CreatePipe(name, sizeof name);
    if (created != ProcMsgOk)
        return created;
    pipeName_ = name;
    server->WaitConnect();
    return ProcMsgOk;
}
