#pragma once
#include "ChannelServerLink.h"
#include "IBenchPart.h"

#include <cstdint>
#include <vector>

// Channels side by side: 1, 2, 4 and 8 pairs, each to a peer process of its own, all served by
// this thread's one message loop. Round trips run on every pair at once (each pair's next
// message goes out when its echo came back), and one-way streams from every peer at once; every
// message is checked for its place in its pair's sequence.
class PairsBench : public IBenchPart {
  public:
    static constexpr const char* kGroup = "pairs";
    static constexpr int kPairCounts[] = {1, 2, 4, 8};
    static constexpr int kMaxPairs = 8;
    static constexpr int32_t kRoundTripBytes = 64;
    static constexpr int32_t kStreamBytes = 4096;

    // links: connected server ends, at least kMaxPairs, each with its BenchPeer.
    explicit PairsBench(std::vector<ChannelServerLink*> links) : links_(std::move(links)) {}
    bool RunOnce(BenchTable& table, bool record) override;
    uint64_t Checked() const { return checked_; }
    uint64_t Faults() const { return faults_; }

  private:
    // Runs until each of the first n links has had count messages of its sequence, the echoes of
    // its round trips or the stream its peer was asked for; the seconds it took.
    bool Run(int n, uint32_t count, bool echo, double& seconds);

    std::vector<ChannelServerLink*> links_;
    uint64_t checked_ = 0;
    uint64_t faults_ = 0;
};
