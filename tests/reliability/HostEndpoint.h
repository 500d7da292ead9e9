#pragma once
#include "HostEventLog.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// One end of the channel as a host drives it (a controller, or an object of the DLL), with a log
// of what it reports. Tests run the same cases against every kind.
class HostEndpoint {
  public:
    virtual ~HostEndpoint() = default;

    // True for the server end: the peer is then a client that opens the pipe.
    virtual bool IsServer() const = 0;
    // Makes the end ready and returns a short pipe name: the server creates its pipe and starts
    // waiting, and returns its name (empty when the pipe was not made); the client returns a
    // fresh name under which a peer may create a pipe for it.
    virtual std::string Prepare() = 0;
    // Server: pumps until the attempt is reported. Client: connects to the pipe of that short
    // name. True on OnConnected.
    virtual bool Connect(const std::string& shortName, DWORD timeoutMs) = 0;
    // 1 when the whole message was written.
    virtual int32_t Send(const std::vector<uint8_t>& message) = 0;
    virtual int32_t IsConnected() = 0;
    virtual void ClosePipe() = 0;
    // Tears the end down the way its host must: nothing of it is left afterwards.
    virtual void Release() = 0;

    HostEventLog& Log() { return log_; }

  protected:
    // Pumps until the connection attempt is reported either way; true when it connected.
    bool AwaitOutcome(DWORD timeoutMs);

    HostEventLog log_;
};

// The kinds of end a test executable runs its cases against; each executable supplies its own.
struct HostEndpointKind {
    const char* name;
    std::unique_ptr<HostEndpoint> (*make)();
};
const std::vector<HostEndpointKind>& HostEndpointKinds();
inline void PrintTo(const HostEndpointKind& kind, std::ostream* os) {
    *os << kind.name;
}
