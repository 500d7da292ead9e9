#include "ClientEnd.h"

ClientEnd::ClientEnd(ChannelEvents& events)
    : events_(events), object_(CreateClientProcMsgObject()) {}

ClientEnd::~ClientEnd() {
    if (!object_)
        return;
    // Events already queued for the object must not reach this end once it is gone.
    object_->RemoveEvent(this);
    ReleaseClientProcMsgObject(object_);
}

bool ClientEnd::Open(const char* pipeName) {
    if (!object_)
        return false;
    object_->Init();
    object_->AddEvent(this);
    object_->Connect(pipeName);
    return true;
}

ProcMsgResult ClientEnd::Send(int32_t length, const void* data) {
    return object_->SendData(length, data);
}

void ClientEnd::HangUp() {
    object_->ClosePipe();
}
