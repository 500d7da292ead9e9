#pragma once
#include "IBenchPart.h"

#include "transport/CSymmetryCrypt.h"

#include <cstdint>
#include <string>

// Setting up a connection, both ends in this process on this thread, one after another in each
// round so that all three see the same load: the channel from CreatePipe until both ends have
// reported OnConnected, on a server and a client object made for it beforehand; the raw pipe
// made, connected and carrying one 12-byte message; and what a channel connection must make
// (MandatedConnection). The channel and the anchor open alternate rounds, the raw pipe between
// them. Making the objects and every teardown are not timed.
class ConnectBench : public IBenchPart {
  public:
    static constexpr const char* kGroup = "connect";
    static constexpr const char* kChannel = "channel, CreatePipe to both OnConnected";
    static constexpr const char* kRaw = "raw, create to 12-byte exchange";
    static constexpr const char* kMandated = "mandated: what a connection makes";

    // A connection in its three steps, in microseconds: the server listens, the client
    // connects, the server completes.
    struct Steps {
        double total, listen, connect, done;
    };
    // One round's figures.
    struct Figures {
        Steps channel, mandated;
        double raw;
    };

    bool RunOnce(BenchTable& table, bool record) override;
    // Connections that came up as expected, and those that failed or carried a wrong message.
    uint64_t Checked() const { return checked_; }
    uint64_t Faults() const { return faults_; }

  private:
    bool Count(bool ok);
    bool ChannelOnce(Steps& steps);
    bool RawOnce(double& microseconds);
    bool MandatedOnce(Steps& steps);
    std::string NextPath(const char* kind);

    CSymmetryCrypt cipher_;
    uint32_t attempt_ = 0;
    int32_t windowCount_ = 0;
    uint64_t checked_ = 0;
    uint64_t faults_ = 0;
};
