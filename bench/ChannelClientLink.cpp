/*
 * Drives a client object of the library and passes its observer calls on to the shared link state.
 * Make creates the object once, and the destructor takes it down again.
 */
#include "ChannelClientLink.h"

ChannelClientLink::~ChannelClientLink() {
    if (object_) {
        // The observer is removed before the pipe is closed, so that closing does not call back
        // into a link being destroyed.
        object_->RemoveEvent(this);
        object_->ClosePipe();
        ReleaseClientProcMsgObject(object_);
        object_ = nullptr;
        PumpPending(); // the helper window carries out the queued release
    }
}

bool ChannelClientLink::Make() {
    if (object_)
        return true;
    object_ = CreateClientProcMsgObject();
    if (!object_)
        return false;
    object_->Init();
    object_->AddEvent(this);
    return true;
}

bool ChannelClientLink::Connect(const std::string& shortName) {
    // No message loop runs here, so OnConnected must have been called by the time Connect returns.
    return Make() && object_->Connect(shortName.c_str()) == 1 && Connected();
}

bool ChannelClientLink::Send(const uint8_t* data, int32_t len) {
    return object_ && object_->SendData(len, data) == ProcMsgOk;
}

void ChannelClientLink::OnConnected(IClientProcMsgObject*) {
    MarkConnected(true);
}

void ChannelClientLink::OnConnectFailed(IClientProcMsgObject*, ProcMsgResult) {
    MarkConnected(false);
}

void ChannelClientLink::OnDisconnected(IClientProcMsgObject*) {
    MarkBroken();
}

void ChannelClientLink::OnReceive(IClientProcMsgObject*, int32_t length, const void* data) {
    Deliver(length, data);
}
