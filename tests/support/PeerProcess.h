#pragma once
#include "ChildProcess.h"

#include <string>

// A second copy of this test executable running a registered peer (PeerRegistry.h).
class PeerProcess : public ChildProcess {
  public:
    // Starts "--vexlor-peer name arg"; Started() tells whether it runs.
    PeerProcess(const std::string& name, const std::string& arg) {
        StartSelf("--vexlor-peer " + name + " " + arg);
    }
};
