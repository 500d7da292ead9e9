#pragma once
#include <string>
#include <vector>

// One step of a host's life with the channel: a call on its server or client object, an event of
// its peer, or a call that the host makes from inside the next observer call of that object. The
// explorer runs every short sequence of them; a sequence prints as its step names, one line.
enum class LifecycleStep {
    ServerCreatePipe,
    ServerWaitConnect,
    ServerListen, // CreatePipe and WaitConnect, as a host listens in one go
    ServerClosePipe,
    ServerSend,
    ServerRelease,      // the host releases it and takes a fresh server object
    ClientConnect,      // to the newest short name any CreatePipe wrote
    ClientConnectStale, // to the name before it, or to one that never existed
    ClientClosePipe,
    ClientSend,
    ClientRelease,
    Pump,            // the host dispatches its messages until nothing more is due
    ServerFlood,     // the server sends largest messages until one is not sent (the send bound)
    ClientFlood,     // the same from the client
    PeerOpen,        // a peer process opens the newest name, greets and then reads nothing
    PeerExit,        // that peer process ends where it stands
    InServerListen,  // from inside the next server observer call: CreatePipe and WaitConnect
    InServerClose,   // ... ClosePipe
    InServerSend,    // ... SendData
    InServerRelease, // ... release
    InClientConnect, // from inside the next client observer call: Connect to the newest name
    InClientClose,   // ... ClosePipe
    InClientSend,    // ... SendData
    InClientRelease, // ... release
};

// How often a step may occur in an enumerated sequence.
enum class LifecycleTier {
    Core, // any number of times
    Once, // at most one step of this tier in a sequence (a peer.exit after peer.open is free)
    Last, // as Once, and only as the last step: it can cost seconds (it waits out the send bound)
};

struct LifecycleStepRow {
    LifecycleStep step;
    const char* name;
    LifecycleTier tier;
};

// Every step, in the order the explorer enumerates them.
const std::vector<LifecycleStepRow>& LifecycleSteps();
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
