// What the two kinds of end have in common: one messaging object of the DLL, observed by the
// end itself, whose four events go on to the ChannelEvents, and released with the end.
#pragma once
#include "ChannelEnd.h"
#include "ChannelEvents.h"

template <class Object, class Observer> class ObjectEnd : public ChannelEnd, private Observer {
  public:
    using Release = int32_t(__cdecl*)(Object*);

    ObjectEnd(ChannelEvents& events, Object* object, Release release)
        : events_(events), object_(object), release_(release) {}
    ~ObjectEnd() override {
        if (!object_)
            return;
        // Events already queued for the object must not reach this end once it is gone.
        object_->RemoveEvent(this);
        release_(object_);
    }
    ObjectEnd(const ObjectEnd&) = delete;
    ObjectEnd& operator=(const ObjectEnd&) = delete;

    ProcMsgResult Send(int32_t length, const void* data) override {
        return object_->SendData(length, data);
    }
    void HangUp() override { object_->ClosePipe(); }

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
    void OnConnected(Object*) override { events_.Connected(); }
    void OnConnectFailed(Object*, ProcMsgResult code) override { events_.ConnectFailed(code); }
    void OnDisconnected(Object*) override { events_.Disconnected(); }
    void OnReceive(Object*, int32_t length, const void* data) override {
        events_.Received(length, data);
    }

    ChannelEvents& events_;
    Object* const object_;
    const Release release_;
};
