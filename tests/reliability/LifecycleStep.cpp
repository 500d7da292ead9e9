/*
 * Turns the step table into rows, reads and prints sequences through them, and generates the
 * sequences worth running. The table is expanded in the order that also numbers the enum, so a
 * step's value is its row index. Generation is a depth-first walk that grows one shared prefix,
 * asks Adds whether it may end or go on, and undoes each step on the way back.
 */
#include "LifecycleStep.h"

#include <algorithm>
#include <sstream>

const std::vector<LifecycleStepRow>& LifecycleSteps() {
    static const std::vector<LifecycleStepRow> rows = {
#define LIFECYCLE_STEP(id, name, tier, role, ...)                                                  \
    {LifecycleStep::id, name, LifecycleTier::tier, LifecycleRole::role},
#include "LifecycleStepTable.h"
#undef LIFECYCLE_STEP
    };
    return rows;
}

const LifecycleStepRow& LifecycleStepRowOf(LifecycleStep step) {
    // Indexing works only while the enum and the rows come from the same table in the same order.
    return LifecycleSteps()[size_t(step)];
}

const char* LifecycleStepName(LifecycleStep step) {
    return LifecycleStepRowOf(step).name;
}

std::string FormatSequence(const LifecycleSequence& sequence) {
    std::string text;
    for (LifecycleStep step : sequence) {
        if (!text.empty())
            text += ' ';
        text += LifecycleStepName(step);
    }
    return text;
}

bool ParseSequence(const std::string& text, LifecycleSequence* sequence) {
    // Blank text gives an empty sequence and true, so callers test for empty themselves. After an
    // unknown name the steps read before it stay in the sequence.
    sequence->clear();
    std::istringstream in(text);
    std::string name;
    while (in >> name) {
        bool known = false;
        for (const LifecycleStepRow& row : LifecycleSteps()) {
            if (name == row.name) {
                sequence->push_back(row.step);
                known = true;
                break;
            }
        }
        if (!known)
            return false;
    }
    return true;
}

namespace {

LifecycleRole RoleOf(LifecycleStep step) {
    return LifecycleStepRowOf(step).role;
}

struct Limits {
    size_t coreLength;
    size_t onceLength;
};

// Whether prefix + step may end here (last) or go on, and whether it then holds its Once step.
bool Adds(const LifecycleSequence& prefix, bool holdsOnce, const LifecycleStepRow& row, bool last) {
    const bool once = row.tier != LifecycleTier::Core;
    const bool opened = std::any_of(prefix.begin(), prefix.end(), [](LifecycleStep step) {
        return RoleOf(step) == LifecycleRole::kPeerOpen;
    });
    if (row.role == LifecycleRole::kPeerExit && !opened)
        return false;
    // After S.create a S.wait is refused, but peer.open may still be followed by peer.exit.
    if (once && holdsOnce && row.role != LifecycleRole::kPeerExit)
        return false;
    if (row.tier == LifecycleTier::Last && !last)
        return false;
    if (row.role == LifecycleRole::kPump &&
        (prefix.empty() || last || RoleOf(prefix.back()) == LifecycleRole::kPump))
        return false;
    if (last && row.role == LifecycleRole::kRelease)
        return false;
    return true;
}

void Extend(LifecycleSequence& prefix, bool holdsOnce, const Limits& limits,
            std::vector<LifecycleSequence>& out) {
    for (const LifecycleStepRow& row : LifecycleSteps()) {
        const bool once = holdsOnce || row.tier != LifecycleTier::Core;
        const size_t length = prefix.size() + 1;
        const size_t bound = once ? limits.onceLength : limits.coreLength;
        // The bound follows the tier: with limits 4 and 3, three core steps take a fourth core
        // step but no Once step.
        if (length > bound)
            continue;
        const bool canEnd = Adds(prefix, holdsOnce, row, true);
        // Ending and going on are separate: "S.listen pump" is not emitted itself, yet it is
        // extended to "S.listen pump C.connect".
        const bool canGoOn = length < bound && Adds(prefix, holdsOnce, row, false);
        if (!canEnd && !canGoOn)
            continue;
        prefix.push_back(row.step);
        if (canEnd)
            out.push_back(prefix);
        if (canGoOn)
            Extend(prefix, once, limits, out);
        prefix.pop_back();
    }
}

} // namespace

std::vector<LifecycleSequence> EnumerateSequences(size_t coreLength, size_t onceLength) {
    std::vector<LifecycleSequence> out;
    LifecycleSequence prefix;
    Extend(prefix, false, Limits{coreLength, onceLength}, out);
    return out;
}
