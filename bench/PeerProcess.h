#pragma once
#include <string>
#include <windows.h>

// A second copy of this program, started as the peer of one link.
class PeerProcess {
  public:
    PeerProcess() = default;
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    // A peer still running here has lost its driver: it is stopped.
    ~PeerProcess();

    bool Start(const std::string& arguments);
    // The peer's exit code once it has ended within timeoutMs, else -1.
    int Wait(uint32_t timeoutMs);

  private:
    HANDLE process_ = nullptr;
};
