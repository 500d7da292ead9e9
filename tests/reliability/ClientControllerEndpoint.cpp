#include "ClientControllerEndpoint.h"
#include "CPipeClient.h"
#include "RawPipe.h"

ClientControllerEndpoint::ClientControllerEndpoint() : client_(new CPipeClient) {
    client_->Init();
    client_->SetEventHandler(this);
}

ClientControllerEndpoint::~ClientControllerEndpoint() {
    Release();
}

std::string ClientControllerEndpoint::Prepare() {
    return TestPipeName().shortName;
}

bool ClientControllerEndpoint::Connect(const std::string& shortName, DWORD /*timeoutMs*/) {
    client_->Connect(shortName.c_str());
    return log_.Count(HostEventLog::kConnected) > 0;
}

int32_t ClientControllerEndpoint::Send(const std::vector<uint8_t>& message) {
    return client_->SendData(int32_t(message.size()), message.data());
}

int32_t ClientControllerEndpoint::IsConnected() {
    return client_->IsConnected();
}

void ClientControllerEndpoint::ClosePipe() {
    client_->ClosePipe();
}

void ClientControllerEndpoint::Release() {
    if (client_) {
        client_->ClearEventHandler();
        client_->Uninit();
        delete client_;
        client_ = nullptr;
    }
}
