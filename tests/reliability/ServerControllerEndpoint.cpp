/*
 * Runs the server end: Prepare creates the pipe and returns its short name, then Connect awaits
 * the outcome.
 */
#include "ServerControllerEndpoint.h"

ServerControllerEndpoint::ServerControllerEndpoint() : ControllerEndpoint(new CPipeServer) {
    controller_->SetEventHandler(this);
}

// Returns an empty string, without calling WaitConnect, when naming or creation fails.
std::string ServerControllerEndpoint::Prepare() {
    char shortName[32] = {};
    char path[128] = {};
    if (!controller_->MakePipeName(shortName, sizeof shortName, path, sizeof path) ||
        controller_->CreatePipe(path) != 0)
        return std::string();
    controller_->WaitConnect();
    return shortName;
}

bool ServerControllerEndpoint::Connect(const std::string& /*shortName*/, DWORD timeoutMs) {
    return AwaitOutcome(timeoutMs);
}
