// Stand-in until the pipe controllers are part of the build: objects stay uninitialised.
#include "CClientProcMsgObject.h"
#include "CServerProcMsgObject.h"

CServerProcMsgController* CServerProcMsgObject::NewPipeServer() {
    return nullptr;
}

CClientProcMsgController* CClientProcMsgObject::NewPipeClient() {
    return nullptr;
}
