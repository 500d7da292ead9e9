/*
 * Drives a server object of the library and passes its observer calls on to the shared link state.
 * Listen comes first and gives the name for the peer, then WaitClient pumps until the connection
 * is made; WaitDisconnected follows once the peer has been told to end.
 */
#include "ChannelServerLink.h"

ChannelServerLink::~ChannelServerLink() {
    if (object_) {
        // The observer is removed before the pipe is closed, so that closing does not call back
        // into a link being destroyed.
        object_->RemoveEvent(this);
        object_->ClosePipe();
        ReleaseServerProcMsgObject(object_);
        object_ = nullptr;
        PumpPending(); // the helper window carries out the queued release
    }
}

bool ChannelServerLink::Make() {
    if (object_)
        return true;
    object_ = CreateServerProcMsgObject();
    if (!object_)
        return false;
    object_->Init();
    object_->AddEvent(this);
    return true;
}

bool ChannelServerLink::Listen(std::string& shortName) {
    if (!Make())
        return false;
    char name[32] = {};
    if (object_->CreatePipe(name, sizeof name) != ProcMsgOk)
        return false;
    shortName = name;
    return object_->WaitConnect() == 1;
}

bool ChannelServerLink::WaitClient(uint32_t timeoutMs) {
    // A failed connection ends the wait at once instead of using up the timeout, and Connected()
    // then tells the two apart.
    return PumpUntil([this] { return Connected() || Failed(); }, timeoutMs) && Connected();
}

bool ChannelServerLink::WaitDisconnected(uint32_t timeoutMs) {
    return PumpUntil([this] { return Failed(); }, timeoutMs);
}

bool ChannelServerLink::Send(const uint8_t* data, int32_t len) {
    return object_ && object_->SendData(len, data) == ProcMsgOk;
}

void ChannelServerLink::OnConnected(IServerProcMsgObject*) {
    MarkConnected(true);
}

void ChannelServerLink::OnConnectFailed(IServerProcMsgObject*, ProcMsgResult) {
    MarkConnected(false);
}

void ChannelServerLink::OnDisconnected(IServerProcMsgObject*) {
    MarkBroken();
}

void ChannelServerLink::OnReceive(IServerProcMsgObject*, int32_t length, const void* data) {
    Deliver(length, data);
}
