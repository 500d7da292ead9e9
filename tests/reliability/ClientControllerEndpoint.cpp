/*
 * Connects a pipe client controller by short name and reads the outcome from the event log.
 */
#include "ClientControllerEndpoint.h"
#include "RawPipe.h"

ClientControllerEndpoint::ClientControllerEndpoint() : ControllerEndpoint(new CPipeClient) {
    controller_->SetEventHandler(this);
}

std::string ClientControllerEndpoint::Prepare() {
    return TestPipeName().shortName;
}

bool ClientControllerEndpoint::Connect(const std::string& shortName, DWORD /*timeoutMs*/) {
    controller_->Connect(shortName.c_str());
    // Nothing is pumped here, so only an OnConnected already logged counts.
    return log_.Count(HostEventLog::kConnected) > 0;
}
