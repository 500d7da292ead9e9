#pragma once
#include <string>
#include <vector>

// One step of a host's life with the channel: a call on its server or client object, an event of
// its peer, or a call that the host makes from inside the next observer call of that object. The
// explorer runs every short sequence of them; a sequence prints as its step names, one line. The
// steps are the rows of LifecycleStepTable.h.
enum class LifecycleStep {
#define LIFECYCLE_STEP(id, ...) id,
#include "LifecycleStepTable.h"
#undef LIFECYCLE_STEP
};

// How often a step may occur in an enumerated sequence.
enum class LifecycleTier {
    Core, // any number of times
    Once, // at most one step of this tier in a sequence (a peer.exit after peer.open is free)
    Last, // as Once, and only as the last step: it can cost seconds (it waits out the send bound)
};

// What the enumeration needs to know of a step (LifecycleStepTable.h says what each means).
enum class LifecycleRole { kCall, kPump, kRelease, kPeerOpen, kPeerExit, kInCallback };

struct LifecycleStepRow {
    LifecycleStep step;
    const char* name;
    LifecycleTier tier;
    LifecycleRole role;
};

// Every step, in the order the explorer enumerates them.
const std::vector<LifecycleStepRow>& LifecycleSteps();
const LifecycleStepRow& LifecycleStepRowOf(LifecycleStep step);
const char* LifecycleStepName(LifecycleStep step);

using LifecycleSequence = std::vector<LifecycleStep>;

// "S.create S.wait C.connect": the names, space separated.
std::string FormatSequence(const LifecycleSequence& sequence);
// The reverse; false on an unknown name.
bool ParseSequence(const std::string& text, LifecycleSequence* sequence);

// Every sequence of up to coreLength core steps, and every sequence of up to onceLength steps
// with one step of the other tiers, leaving out those that say nothing a shorter one does not: a
// pump at either end or twice in a row, a release at the end (the run pumps and releases after
// its last step anyway), a peer that exits before it opened. In enumeration order.
std::vector<LifecycleSequence> EnumerateSequences(size_t coreLength, size_t onceLength);
