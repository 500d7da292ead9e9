#pragma once
#include <cstdint>

// One registered observer of a messaging object. Removal only clears active; the entry is
// erased by the purge that ends a dispatch.
template <class Handler> struct ObserverEntry {
    Handler* handler;
    int32_t active;
};
