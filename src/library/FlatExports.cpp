// The flat API: each function is the object's own operation of the same name, reached without
// its table, so every rule of the object holds here too. The .def file fixes names and ordinals.
#include "library/LibraryFrame.h"
#include "VexlorProcMsgHelper.h"

namespace {

// Every object the create functions hand out is of the concrete class.
CServerProcMsgObject* Concrete(IServerProcMsgObject* server) {
    // The cast is unchecked, so the pointer must come from CreateServerProcMsgObject and still be
    // live. AddCallbacks, RemoveCallbacks, LastCause and PeerProcessId are reached this way; the
    // other operations go through the interface pointer.
    return static_cast<CServerProcMsgObject*>(server);
}

// The argument's static type picks the overload, so a server pointer cannot end up in the client
// cast without an explicit conversion by the caller.
CClientProcMsgObject* Concrete(IClientProcMsgObject* client) {
    return static_cast<CClientProcMsgObject*>(client);
}

} // namespace

extern "C" {

// A null object gives 0 here, as in the other functions that return an int32_t or a process id; no
// object is touched.
int32_t __cdecl ProcMsgServerInit(IServerProcMsgObject* server) {
    return server ? server->Init() : 0;
}

// A null object gives ProcMsgNullArgument. ProcMsgResultText words that code as a null data, name
// buffer or pipe name, so a caller who logs the text should check the object pointer too.
ProcMsgResult __cdecl ProcMsgServerCreatePipe(IServerProcMsgObject* server, char* nameOut,
                                              uint32_t size) {
    return server ? server->CreatePipe(nameOut, size) : ProcMsgNullArgument;
}

int32_t __cdecl ProcMsgServerWaitConnect(IServerProcMsgObject* server) {
    return server ? server->WaitConnect() : 0;
}

// With a null object the void functions do nothing and report nothing.
void __cdecl ProcMsgServerClosePipe(IServerProcMsgObject* server) {
    if (server)
        server->ClosePipe();
}

int32_t __cdecl ProcMsgServerIsConnected(IServerProcMsgObject* server) {
    return server ? server->IsConnected() : 0;
}

// Only the object is tested here. Length and data go on unchanged, so a length of -1 or null data
// is left for SendData to judge.
ProcMsgResult __cdecl ProcMsgServerSendData(IServerProcMsgObject* server, int32_t length,
                                            const void* data) {
    return server ? server->SendData(length, data) : ProcMsgNullArgument;
}

int32_t __cdecl ProcMsgServerAddCallbacks(IServerProcMsgObject* server,
                                          const ProcMsgServerCallbacks* callbacks) {
    return server ? Concrete(server)->AddCallbacks(callbacks) : 0;
}

void __cdecl ProcMsgServerRemoveCallbacks(IServerProcMsgObject* server,
                                          const ProcMsgServerCallbacks* callbacks) {
    if (server)
        Concrete(server)->RemoveCallbacks(callbacks);
}

void __cdecl ProcMsgServerFireConnected(IServerProcMsgObject* server) {
    if (server)
        server->FireConnected();
}

// The code is handed on as given, without a check that it is one of the known results.
void __cdecl ProcMsgServerFireConnectFailed(IServerProcMsgObject* server, ProcMsgResult code) {
    if (server)
        server->FireConnectFailed(code);
}

void __cdecl ProcMsgServerFireReceive(IServerProcMsgObject* server, int32_t length,
                                      const void* data) {
    if (server)
        server->FireReceive(length, data);
}

void __cdecl ProcMsgServerFireDisconnected(IServerProcMsgObject* server) {
    if (server)
        server->FireDisconnected();
}

// Null gives ProcMsgNullArgument and not ProcMsgOk, so a missing object is not mistaken for one
// without a failure.
ProcMsgResult __cdecl ProcMsgServerLastCause(IServerProcMsgObject* server) {
    return server ? Concrete(server)->LastCause() : ProcMsgNullArgument;
}

// Windows gives process id 0 to no ordinary process, so the 0 for a null server cannot be confused
// with a real client.
uint32_t __cdecl ProcMsgServerClientProcessId(IServerProcMsgObject* server) {
    return server ? Concrete(server)->PeerProcessId() : 0;
}

int32_t __cdecl ProcMsgClientInit(IClientProcMsgObject* client) {
    return client ? client->Init() : 0;
}

// A null shortName is not caught here; it reaches Connect, and only a null client is answered with
// 0.
int32_t __cdecl ProcMsgClientConnect(IClientProcMsgObject* client, const char* shortName) {
    return client ? client->Connect(shortName) : 0;
}

void __cdecl ProcMsgClientClosePipe(IClientProcMsgObject* client) {
    if (client)
        client->ClosePipe();
}

int32_t __cdecl ProcMsgClientIsConnected(IClientProcMsgObject* client) {
    return client ? client->IsConnected() : 0;
}

ProcMsgResult __cdecl ProcMsgClientSendData(IClientProcMsgObject* client, int32_t length,
                                            const void* data) {
    return client ? client->SendData(length, data) : ProcMsgNullArgument;
}

int32_t __cdecl ProcMsgClientAddCallbacks(IClientProcMsgObject* client,
                                          const ProcMsgClientCallbacks* callbacks) {
    return client ? Concrete(client)->AddCallbacks(callbacks) : 0;
}

void __cdecl ProcMsgClientRemoveCallbacks(IClientProcMsgObject* client,
                                          const ProcMsgClientCallbacks* callbacks) {
    if (client)
        Concrete(client)->RemoveCallbacks(callbacks);
}

ProcMsgResult __cdecl ProcMsgClientLastCause(IClientProcMsgObject* client) {
    return client ? Concrete(client)->LastCause() : ProcMsgNullArgument;
}

uint32_t __cdecl ProcMsgClientServerProcessId(IClientProcMsgObject* client) {
    return client ? Concrete(client)->PeerProcessId() : 0;
}

} // extern "C"
