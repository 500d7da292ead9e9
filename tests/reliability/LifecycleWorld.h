#pragma once
#include "LifecycleStep.h"
#include "ProcMsgLibrary.h"

#include <string>

// What one run of a sequence found: nothing, or the first invariant it broke.
struct LifecycleVerdict {
    bool passed = true;
    // 1-based step after which the invariant broke; 0 for the checks at the end.
    size_t step = 0;
    std::string invariant; // a short fixed name, for known-fault lists to match
    std::string detail;
};

// Runs sequences of steps against the DLL in this process, on this thread, with a server and a
// client object of its own and, when a step asks for one, a peer process; checks the invariants
// after every step and at the end, when it releases everything and looks for what is left.
class LifecycleWorld {
  public:
    explicit LifecycleWorld(ProcMsgLibrary& library) : library_(library) {}
    LifecycleWorld(const LifecycleWorld&) = delete;
    LifecycleWorld& operator=(const LifecycleWorld&) = delete;

    LifecycleVerdict Run(const LifecycleSequence& sequence);

  private:
    ProcMsgLibrary& library_;
};
