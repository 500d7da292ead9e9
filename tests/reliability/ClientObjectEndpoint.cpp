#include "ClientObjectEndpoint.h"
#include "MessagePump.h"
#include "RawPipe.h"

ClientObjectEndpoint::ClientObjectEndpoint(ProcMsgLibrary& library)
    : library_(library), object_(library.CreateClient()) {
    object_->Init();
    object_->AddEvent(this);
}

ClientObjectEndpoint::~ClientObjectEndpoint() {
    Release();
}

std::string ClientObjectEndpoint::Prepare() {
    return TestPipeName().shortName;
}

bool ClientObjectEndpoint::Connect(const std::string& shortName, DWORD /*timeoutMs*/) {
    object_->Connect(shortName.c_str());
    return log_.Count(HostEventLog::kConnected) > 0;
}

int32_t ClientObjectEndpoint::Send(const std::vector<uint8_t>& message) {
    return object_->SendData(int32_t(message.size()), message.data()) == ProcMsgOk ? 1 : 0;
}

int32_t ClientObjectEndpoint::IsConnected() {
    return object_->IsConnected();
}

void ClientObjectEndpoint::ClosePipe() {
    object_->ClosePipe();
}

void ClientObjectEndpoint::Release() {
    if (object_) {
        library_.ReleaseClient(object_);
        object_ = nullptr;
        PumpFor(0); // the release is carried out when this thread dispatches it
    }
}
