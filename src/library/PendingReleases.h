#pragma once
#include "win32/SlimLock.h"

#include <set>

// The releases that this process has asked for and the helper window has not carried out yet,
// one entry per request. A release message is acted on only when it names one of them: any
// process of the desktop can post to the helper window, and its posts release nothing.
//
// The release functions add, the helper window's thread takes; a small lock guards the set, so
// that a release function called from another thread cannot corrupt it.
class PendingReleases {
  public:
    PendingReleases() = default;
    PendingReleases(const PendingReleases&) = delete;
    PendingReleases& operator=(const PendingReleases&) = delete;

    // False without memory for the entry.
    bool Add(const void* object);
    // Takes one entry for object (the helper window, or a request whose message was not
    // queued); false when there is none.
    bool Take(const void* object);
    // Forgets every entry for object: its teardown is done, and a later object may get its
    // address.
    void Forget(const void* object);
    void Clear();

  private:
    SlimLock lock_;
    std::multiset<const void*> objects_;
};
