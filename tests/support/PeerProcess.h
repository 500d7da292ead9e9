#pragma once
#include <string>

// A second copy of this test executable running a registered peer (PeerRegistry.h). Ended by
// force if it still runs when the object goes.
class PeerProcess {
  public:
    // Starts "--vexlor-peer name arg"; Started() tells whether it runs.
    PeerProcess(const std::string& name, const std::string& arg);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool Started() const { return process_ != nullptr; }
    // The exit code once the peer ended within timeoutMs; -1 when it did not.
    int WaitExit(unsigned timeoutMs);

  private:
    void* process_ = nullptr;
};
