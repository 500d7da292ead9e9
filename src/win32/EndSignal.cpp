/*
 * Pairs a flag with a manual-reset event, which later Prepare calls reset and reuse.
 */
#include "win32/EndSignal.h"

bool EndSignal::Prepare() {
    if (event_.Valid())
        event_.Reset();
    else
        event_ = UniqueEvent::Manual();
    set_.store(false);
    return event_.Valid();
}

void EndSignal::Set() {
    set_.store(true);
    event_.Set();
}
