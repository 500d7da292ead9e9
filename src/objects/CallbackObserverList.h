#pragma once
#include "objects/CallbackObserver.h"

#include <cstdint>
#include <exception>
#include <list>
#include <memory>

// The callback observers of one messaging object, owned by it. Each is registered with the
// object's AddEvent and withdrawn with its RemoveEvent, so the observer list's rules hold for
// them as for any observer. A withdrawn one is kept, not freed: an observer list entry may still
// name it until the purge after a dispatch, and adding the same callbacks again reuses it.
template <class Object, class Handler, class Callbacks> class CallbackObserverList {
  public:
    CallbackObserverList() = default;
    CallbackObserverList(const CallbackObserverList&) = delete;
    CallbackObserverList& operator=(const CallbackObserverList&) = delete;

    // 1 when callbacks are registered with object, 0 for null callbacks or without memory.
    int32_t Add(Object* object, const Callbacks* callbacks) {
        if (!callbacks)
            return 0;
        Observer* observer = Find(*callbacks);
        if (!observer) {
            try {
                observers_.push_back(std::make_unique<Observer>(*callbacks));
            } catch (const std::exception&) {
                return 0;
            }
            observer = observers_.back().get();
        }
        object->AddEvent(observer);
        return 1;
    }

    void Remove(Object* object, const Callbacks* callbacks) {
        if (callbacks) {
            if (Observer* observer = Find(*callbacks))
                object->RemoveEvent(observer);
        }
    }

  private:
    using Observer = CallbackObserver<Object, Handler, Callbacks>;

    Observer* Find(const Callbacks& callbacks) const {
        for (const std::unique_ptr<Observer>& observer : observers_) {
            if (observer->Serves(callbacks))
                return observer.get();
        }
        return nullptr;
    }

    std::list<std::unique_ptr<Observer>> observers_;
};
