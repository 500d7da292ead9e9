#pragma once
#include "ChildProcess.h"
#include "NamedEvent.h"

#include <string>
#include <vector>

// A program of the test's own folder run as a peer, hostile_peer unless named, with its
// arguments each quoted.
class PeerProgram : public ChildProcess {
  public:
    PeerProgram(const char* program, const std::vector<std::string>& args);
    explicit PeerProgram(const std::vector<std::string>& args)
        : PeerProgram("hostile_peer", args) {}
};
