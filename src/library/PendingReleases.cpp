/*
 * Tracks outstanding release requests by object address under one lock; addresses are compared,
 * never followed, so one may outlive its object.
 */
#include "library/PendingReleases.h"

#include "win32/SlimLock.h"

#include <exception>

bool PendingReleases::Add(const void* object) {
    const SlimLock::Exclusive hold(lock_);
    try {
        objects_.insert(object);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool PendingReleases::Take(const void* object) {
    const SlimLock::Exclusive hold(lock_);
    const auto it = objects_.find(object);
    if (it == objects_.end())
        return false;
    // Erasing by iterator removes one request: of two for the same address, one stays. Erasing by
    // value, as Forget does, would drop both.
    objects_.erase(it);
    return true;
}

void PendingReleases::Forget(const void* object) {
    const SlimLock::Exclusive hold(lock_);
    objects_.erase(object);
}

void PendingReleases::Clear() {
    const SlimLock::Exclusive hold(lock_);
    objects_.clear();
}
