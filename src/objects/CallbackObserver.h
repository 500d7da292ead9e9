#pragma once
#include <cstdint>

// An observer of a messaging object that hands its events to a flat API host's callbacks: a
// copy of the host's struct of function pointers, each called with the struct's context first.
// A null member drops its event.
template <class Object, class Handler, class Callbacks>
class CallbackObserver final : public Handler {
  public:
    explicit CallbackObserver(const Callbacks& callbacks) : callbacks_(callbacks) {}
    CallbackObserver(const CallbackObserver&) = delete;
    CallbackObserver& operator=(const CallbackObserver&) = delete;

    // True when every member of other equals this observer's.
    bool Serves(const Callbacks& other) const {
        return other.context == callbacks_.context && other.OnConnected == callbacks_.OnConnected &&
               other.OnConnectFailed == callbacks_.OnConnectFailed &&
               other.OnDisconnected == callbacks_.OnDisconnected &&
               other.OnReceive == callbacks_.OnReceive;
    }

    void OnConnected(Object* object) override {
        if (callbacks_.OnConnected)
            callbacks_.OnConnected(callbacks_.context, object);
    }
    void OnConnectFailed(Object* object, int32_t code) override {
        if (callbacks_.OnConnectFailed)
            callbacks_.OnConnectFailed(callbacks_.context, object, code);
    }
    void OnDisconnected(Object* object) override {
        if (callbacks_.OnDisconnected)
            callbacks_.OnDisconnected(callbacks_.context, object);
    }
    void OnReceive(Object* object, int32_t length, const void* data) override {
        if (callbacks_.OnReceive)
            callbacks_.OnReceive(callbacks_.context, object, length, data);
    }

  private:
    const Callbacks callbacks_;
};
