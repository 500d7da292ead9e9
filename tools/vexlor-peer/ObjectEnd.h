// What the two kinds of end have in common: one messaging object of the DLL, observed by the
// end itself, whose four events go on to the ChannelEvents with what the flat API adds to them,
// and released with the end.
#pragma once
#include "ChannelEnd.h"
#include "ChannelEvents.h"

template <class Object, class Observer> class ObjectEnd : public ChannelEnd, private Observer {
  public:
    // The exports that serve this kind of object.
    struct Exports {
        int32_t(__cdecl* release)(Object*);
        ProcMsgResult(__cdecl* lastCause)(Object*);
        uint32_t(__cdecl* peerProcessId)(Object*);
    };

    ObjectEnd(ChannelEvents& events, Object* object, const Exports& exports)
        : events_(events), object_(object), exports_(exports) {}
    ~ObjectEnd() override {
        if (!object_)
            return;
        // Events already queued for the object must not reach this end once it is gone.
        object_->RemoveEvent(this);
        exports_.release(object_);
    }
    ObjectEnd(const ObjectEnd&) = delete;
    ObjectEnd& operator=(const ObjectEnd&) = delete;

    ProcMsgResult Send(int32_t length, const void* data) override {
        return object_->SendData(length, data);
    }
    void HangUp() override { object_->ClosePipe(); }
    ProcMsgResult LastCause() override { return exports_.lastCause(object_); }

  protected:
    // The object, initialised and observed by this end; null when the DLL gave none.
    Object* Initialised() {
        if (!object_)
            return nullptr;
        object_->Init();
        object_->AddEvent(this);
        return object_;
    }

  private:
    void OnConnected(Object* object) override { events_.Connected(exports_.peerProcessId(object)); }
    void OnConnectFailed(Object* object, ProcMsgResult code) override {
        events_.ConnectFailed(code, exports_.lastCause(object));
    }
    void OnDisconnected(Object*) override { events_.Disconnected(); }
    void OnReceive(Object*, int32_t length, const void* data) override {
        events_.Received(length, data);
    }

    ChannelEvents& events_;
    Object* const object_;
    const Exports exports_;
};
