#include "LifecycleStep.h"

#include <algorithm>
#include <sstream>

const std::vector<LifecycleStepRow>& LifecycleSteps() {
    static const std::vector<LifecycleStepRow> rows = {
        {LifecycleStep::ServerCreatePipe, "S.create", LifecycleTier::Once},
        {LifecycleStep::ServerWaitConnect, "S.wait", LifecycleTier::Once},
        {LifecycleStep::ServerListen, "S.listen", LifecycleTier::Core},
        {LifecycleStep::ServerClosePipe, "S.close", LifecycleTier::Core},
        {LifecycleStep::ServerSend, "S.send", LifecycleTier::Core},
        {LifecycleStep::ServerRelease, "S.release", LifecycleTier::Core},
        {LifecycleStep::ClientConnect, "C.connect", LifecycleTier::Core},
        {LifecycleStep::ClientConnectStale, "C.stale", LifecycleTier::Once},
        {LifecycleStep::ClientClosePipe, "C.close", LifecycleTier::Core},
        {LifecycleStep::ClientSend, "C.send", LifecycleTier::Core},
        {LifecycleStep::ClientRelease, "C.release", LifecycleTier::Once},
        {LifecycleStep::Pump, "pump", LifecycleTier::Core},
        {LifecycleStep::ServerFlood, "S.flood", LifecycleTier::Last},
        {LifecycleStep::ClientFlood, "C.flood", LifecycleTier::Last},
        {LifecycleStep::PeerOpen, "peer.open", LifecycleTier::Once},
        {LifecycleStep::PeerExit, "peer.exit", LifecycleTier::Once},
        {LifecycleStep::InServerListen, "@S.listen", LifecycleTier::Once},
        {LifecycleStep::InServerClose, "@S.close", LifecycleTier::Once},
        {LifecycleStep::InServerSend, "@S.send", LifecycleTier::Once},
        {LifecycleStep::InServerRelease, "@S.release", LifecycleTier::Once},
        {LifecycleStep::InClientConnect, "@C.connect", LifecycleTier::Once},
        {LifecycleStep::InClientClose, "@C.close", LifecycleTier::Once},
        {LifecycleStep::InClientSend, "@C.send", LifecycleTier::Once},
        {LifecycleStep::InClientRelease, "@C.release", LifecycleTier::Once},
    };
    return rows;
}

const char* LifecycleStepName(LifecycleStep step) {
    for (const LifecycleStepRow& row : LifecycleSteps())
        if (row.step == step)
            return row.name;
    return "?";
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

bool IsRelease(LifecycleStep step) {
    return step == LifecycleStep::ServerRelease || step == LifecycleStep::ClientRelease;
}

struct Limits {
    size_t coreLength;
    size_t onceLength;
};

// Whether prefix + step may end here (last) or go on, and whether it then holds its Once step.
bool Adds(const LifecycleSequence& prefix, bool holdsOnce, const LifecycleStepRow& row, bool last) {
    const bool once = row.tier != LifecycleTier::Core;
    const bool opened = !prefix.empty() && std::find(prefix.begin(), prefix.end(),
                                                     LifecycleStep::PeerOpen) != prefix.end();
    if (row.step == LifecycleStep::PeerExit && !opened)
        return false;
    if (once && holdsOnce && row.step != LifecycleStep::PeerExit)
        return false;
    if (row.tier == LifecycleTier::Last && !last)
        return false;
    if (row.step == LifecycleStep::Pump &&
        (prefix.empty() || last || prefix.back() == LifecycleStep::Pump))
        return false;
    if (last && IsRelease(row.step))
        return false;
    return true;
}

void Extend(LifecycleSequence& prefix, bool holdsOnce, const Limits& limits,
            std::vector<LifecycleSequence>& out) {
    for (const LifecycleStepRow& row : LifecycleSteps()) {
        const bool once = holdsOnce || row.tier != LifecycleTier::Core;
        const size_t length = prefix.size() + 1;
        const size_t bound = once ? limits.onceLength : limits.coreLength;
        if (length > bound)
            continue;
        const bool canEnd = Adds(prefix, holdsOnce, row, true);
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
