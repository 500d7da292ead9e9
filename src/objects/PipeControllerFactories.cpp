// The controllers the messaging objects make by default: the channel's own pipe ends.
#include "objects/CClientProcMsgObject.h"
#include "pipe/CPipeClient.h"
#include "pipe/CPipeServer.h"
#include "objects/CServerProcMsgObject.h"

#include <new>

CServerProcMsgController* CServerProcMsgObject::NewPipeServer() {
    return new (std::nothrow) CPipeServer();
}

CClientProcMsgController* CClientProcMsgObject::NewPipeClient() {
    return new (std::nothrow) CPipeClient();
}
