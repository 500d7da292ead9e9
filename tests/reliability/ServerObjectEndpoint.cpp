/*
 * Drives a server object made by the library: the constructor registers for its events, Prepare
 * creates the pipe and begins the wait for a client, and Connect awaits the outcome.
 */
#include "ServerObjectEndpoint.h"

ServerObjectEndpoint::ServerObjectEndpoint(ProcMsgLibrary& library)
    : ObjectEndpoint(library.CreateServer(), library.ReleaseServer) {
    object_->AddEvent(this);
}

std::string ServerObjectEndpoint::Prepare() {
    char shortName[32] = {};
    // An empty string tells the caller that no pipe was made.
    if (object_->CreatePipe(shortName, sizeof shortName) != ProcMsgOk)
        return std::string();
    object_->WaitConnect();
    return shortName;
}

bool ServerObjectEndpoint::Connect(const std::string& /*shortName*/, DWORD timeoutMs) {
    return AwaitOutcome(timeoutMs);
}
