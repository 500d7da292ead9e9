#include "ServerControllerEndpoint.h"
#include "CPipeServer.h"

ServerControllerEndpoint::ServerControllerEndpoint() : server_(new CPipeServer) {
    server_->Init();
    server_->SetEventHandler(this);
}

ServerControllerEndpoint::~ServerControllerEndpoint() {
    Release();
}

std::string ServerControllerEndpoint::Prepare() {
    char shortName[32] = {};
    char path[128] = {};
    if (!server_->MakePipeName(shortName, sizeof shortName, path, sizeof path) ||
        server_->CreatePipe(path) != 0)
        return std::string();
    server_->WaitConnect();
    return shortName;
}

bool ServerControllerEndpoint::Connect(const std::string& /*shortName*/, DWORD timeoutMs) {
    return AwaitOutcome(timeoutMs);
}

int32_t ServerControllerEndpoint::Send(const std::vector<uint8_t>& message) {
    return server_->SendData(int32_t(message.size()), message.data());
}

int32_t ServerControllerEndpoint::IsConnected() {
    return server_->IsConnected();
}

void ServerControllerEndpoint::ClosePipe() {
    server_->ClosePipe();
}

void ServerControllerEndpoint::Release() {
    if (server_) {
        server_->ClearEventHandler();
        server_->Uninit();
        delete server_;
        server_ = nullptr;
    }
}
