// The controllers the messaging objects make by default: the channel's own pipe ends.
#include "CClientProcMsgObject.h"
#include "CPipeClient.h"
#include "CPipeServer.h"
#include "CServerProcMsgObject.h"

#include <new>

CServerProcMsgController* CServerProcMsgObject::NewPipeServer() {
    return new (std::nothrow) CPipeServer();
}

CClientProcMsgController* CClientProcMsgObject::NewPipeClient() {
    return new (std::nothrow) CPipeClient();
}
