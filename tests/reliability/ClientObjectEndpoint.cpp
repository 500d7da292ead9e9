/*
 * Connects a client object of the DLL by short name and judges success by the log.
 */
#include "ClientObjectEndpoint.h"
#include "RawPipe.h"

ClientObjectEndpoint::ClientObjectEndpoint(ProcMsgLibrary& library)
    : ObjectEndpoint(library.CreateClient(), library.ReleaseClient) {
    object_->AddEvent(this);
}

std::string ClientObjectEndpoint::Prepare() {
    return TestPipeName().shortName;
}

bool ClientObjectEndpoint::Connect(const std::string& shortName, DWORD /*timeoutMs*/) {
    object_->Connect(shortName.c_str());
    // Read without pumping: an OnConnected that comes later is not seen here.
    return log_.Count(HostEventLog::kConnected) > 0;
}
