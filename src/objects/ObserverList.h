#pragma once
#include "win32/DebugText.h"
#include "objects/ObserverEntry.h"

#include <cstdint>
#include <exception>
#include <list>

// The observers of one messaging object, in registration order. Observers may add and remove
// observers, themselves included, from inside a call: removal only marks the entry, and
// inactive entries are erased once no walk is in progress, so no walk, outer or nested, ever
// stands on an erased entry.
template <class Handler> class ObserverList {
  public:
    // nullText is written when a null handler is added or removed.
    explicit ObserverList(const char* nullText) : nullText_(nullText) {}
    ObserverList(const ObserverList&) = delete;
    ObserverList& operator=(const ObserverList&) = delete;

    // Reactivates the handler's entry in place, or appends one. An entry that cannot be
    // allocated is not added: nothing is thrown to the host.
    void Add(Handler* handler) {
        if (!handler) {
            DebugText(nullText_);
            return;
        }
        for (ObserverEntry<Handler>& entry : entries_) {
            if (entry.handler == handler) {
                entry.active = 1;
                return;
            }
        }
        try {
            entries_.push_back(ObserverEntry<Handler>{handler, 1});
        } catch (const std::exception&) {
        }
    }

    void Remove(Handler* handler) {
        if (!handler) {
            DebugText(nullText_);
            return;
        }
        for (ObserverEntry<Handler>& entry : entries_) {
            if (entry.handler == handler)
                entry.active = 0;
        }
    }

    // Calls call(handler) for every entry that is active when the walk reaches it, including
    // entries appended during the walk, then purges. A silenced list calls nobody.
    template <class Call> void Dispatch(Call call) {
        ++walks_;
        for (auto it = entries_.begin(); it != entries_.end() && !silenced_; ++it) {
            if (it->active)
                call(it->handler);
        }
        --walks_;
        Purge();
        if (walks_ == 0 && whenIdle_) {
            const auto whenIdle = whenIdle_;
            whenIdle_ = nullptr;
            whenIdle(whenIdleArg_);
        }
    }

    // Whether an observer call is in progress, perhaps with others nested inside it.
    bool Calling() const { return walks_ > 0; }

    // No observer is called from now on, not even by a walk in progress; whenIdle(arg) runs as
    // the outermost walk in progress ends (it must not destroy the list's owner).
    void Silence(void (*whenIdle)(void*), void* arg) {
        silenced_ = true;
        whenIdle_ = whenIdle;
        whenIdleArg_ = arg;
    }

    // The four events, each with the object pointer first.
    template <class Object> void FireConnected(Object* object) {
        Dispatch([object](Handler* h) { h->OnConnected(object); });
    }
    template <class Object> void FireConnectFailed(Object* object, int32_t code) {
        Dispatch([object, code](Handler* h) { h->OnConnectFailed(object, code); });
    }
    template <class Object> void FireReceive(Object* object, int32_t length, const void* data) {
        Dispatch([object, length, data](Handler* h) { h->OnReceive(object, length, data); });
    }
    template <class Object> void FireDisconnected(Object* object) {
        Dispatch([object](Handler* h) { h->OnDisconnected(object); });
    }

    // Erases every inactive entry, unless an outer walk still stands on one; that walk's own
    // purge erases them.
    void Purge() {
        if (walks_ == 0)
            entries_.remove_if([](const ObserverEntry<Handler>& entry) { return !entry.active; });
    }

    // Forgets every observer without calling any.
    void Clear() { entries_.clear(); }

  private:
    std::list<ObserverEntry<Handler>> entries_;
    int walks_ = 0;
    bool silenced_ = false;
    void (*whenIdle_)(void*) = nullptr;
    void* whenIdleArg_ = nullptr;
    const char* nullText_;
};
