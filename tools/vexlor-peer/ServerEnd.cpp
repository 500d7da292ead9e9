#include "ServerEnd.h"

ServerEnd::ServerEnd(ChannelEvents& events)
    : events_(events), object_(CreateServerProcMsgObject()) {}

ServerEnd::~ServerEnd() {
    if (!object_)
        return;
    // Events already queued for the object must not reach this end once it is gone.
    object_->RemoveEvent(this);
    ReleaseServerProcMsgObject(object_);
}

ProcMsgResult ServerEnd::Open() {
    if (!object_)
        return ProcMsgNotInitialised;
    object_->Init();
    object_->AddEvent(this);
    char name[32] = {};
    const ProcMsgResult created = object_->CreatePipe(name, sizeof name);
    if (created != ProcMsgOk)
        return created;
    pipeName_ = name;
    object_->WaitConnect();
    return ProcMsgOk;
}

ProcMsgResult ServerEnd::Send(int32_t length, const void* data) {
    return object_->SendData(length, data);
}

void ServerEnd::HangUp() {
    object_->ClosePipe();
}
