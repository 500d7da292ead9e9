#pragma once
#include "IBenchLink.h"
#include "IBenchPart.h"

#include <string>
#include <vector>

// Round trips (the peer echoes) and one-way streams from the peer, over any link, with every
// message checked for its place in the sequence.
class LinkBench : public IBenchPart {
  public:
    // From the smallest message to the largest the receiver takes.
    static constexpr int32_t kSizes[] = {16, 64, 256, 1024, 4096, 16384, 65526};
    static constexpr const char* kRawGroup = "raw";
    static constexpr const char* kRawCipherGroup = "raw+ciph";
    static constexpr const char* kHopGroup = "raw+hop";
    static constexpr const char* kHopCipherGroup = "hop+ciph";
    static constexpr const char* kChannelGroup = "channel";
    static constexpr const char* kRoundTrip = "round trip";
    static constexpr const char* kOneWay = "one-way throughput";
    static constexpr const char* kSendCall = "send call while streaming (peer)";

    LinkBench(std::string group, IBenchLink& link) : group_(std::move(group)), link_(link) {}
    bool RunOnce(BenchTable& table, bool record) override;

    // Asks the peer for count messages of size bytes and checks them as they arrive.
    bool OneWay(int32_t size, int count, double& megabytesPerSecond);
    // The peer's answer to kStats.
    bool PeerStats(std::vector<uint32_t>& words);
    bool StopPeer();
    // Messages that arrived as expected, and those missing, cut, or out of their place.
    uint64_t Checked() const { return checked_; }
    uint64_t Faults() const { return faults_; }

  private:
    bool RoundTrip(int32_t size, int count, double& microseconds);
    bool SendMessage();
    bool Expect(uint32_t kind, uint32_t seq, int32_t len);

    std::string group_;
    IBenchLink& link_;
    std::vector<uint8_t> out_;
    uint64_t checked_ = 0;
    uint64_t faults_ = 0;
};
