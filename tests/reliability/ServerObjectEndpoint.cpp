#include "ServerObjectEndpoint.h"
#include "MessagePump.h"

ServerObjectEndpoint::ServerObjectEndpoint(ProcMsgLibrary& library)
    : library_(library), object_(library.CreateServer()) {
    object_->Init();
    object_->AddEvent(this);
}

ServerObjectEndpoint::~ServerObjectEndpoint() {
    Release();
}

std::string ServerObjectEndpoint::Prepare() {
    char shortName[32] = {};
    if (object_->CreatePipe(shortName, sizeof shortName) != ProcMsgOk)
        return std::string();
    object_->WaitConnect();
    return shortName;
}

bool ServerObjectEndpoint::Connect(const std::string& /*shortName*/, DWORD timeoutMs) {
    return AwaitOutcome(timeoutMs);
}

int32_t ServerObjectEndpoint::Send(const std::vector<uint8_t>& message) {
    return object_->SendData(int32_t(message.size()), message.data()) == ProcMsgOk ? 1 : 0;
}

int32_t ServerObjectEndpoint::IsConnected() {
    return object_->IsConnected();
}

void ServerObjectEndpoint::ClosePipe() {
    object_->ClosePipe();
}

void ServerObjectEndpoint::Release() {
    if (object_) {
        library_.ReleaseServer(object_);
        object_ = nullptr;
        PumpFor(0); // the release is carried out when this thread dispatches it
    }
}
