#pragma once
#include "HostEndpoint.h"
#include "MessagePump.h"
#include "VexlorProcMsgHelper.h"

// What both DLL object ends share: the object, given back with the library's release function
// and the dispatch that carries the release out, and the calls that are the same on both.
template <class Object> class ObjectEndpoint : public HostEndpoint {
  public:
    using ReleaseFn = int32_t(__cdecl*)(Object* object);

    int32_t Send(const std::vector<uint8_t>& message) override {
        return object_->SendData(int32_t(message.size()), message.data()) == ProcMsgOk ? 1 : 0;
    }
    int32_t IsConnected() override { return object_->IsConnected(); }
    void ClosePipe() override { object_->ClosePipe(); }
    void Release() override {
        if (object_) {
            release_(object_);
            object_ = nullptr;
            PumpFor(0); // the release is carried out when this thread dispatches it
        }
    }

  protected:
    ObjectEndpoint(Object* object, ReleaseFn release) : object_(object), release_(release) {
        object_->Init();
    }

    Object* object_;
    ReleaseFn release_;
};
