/*
 * Drives the first n links at once from one thread, for each n in kPairCounts, first with echoes
 * and then with streams. Run gives each link a collector, sends one opening message per link and
 * pumps; from then on the collectors carry the exchange, checking each arrival and sending the
 * next echo. The first mismatch or failed send ends the run for all pairs.
 */
#include "PairsBench.h"
#include "BenchMessage.h"
#include "BenchTable.h"
#include "Stopwatch.h"

#include <string>

namespace {

constexpr uint32_t kTimeoutMs = 60000;
constexpr uint32_t kRoundTrips = 200;
constexpr uint32_t kStreamed = 300;

} // namespace

bool PairsBench::RunOnce(BenchTable& table, bool record) {
    if (links_.size() < size_t(kMaxPairs))
        return false;
    for (int n : kPairCounts) {
        double rtt = 0, stream = 0;
        if (!Run(n, kRoundTrips, true, rtt) || !Run(n, kStreamed, false, stream))
            return false;
        if (record) {
            const std::string pairs = std::to_string(n) + (n == 1 ? " pair" : " pairs");
            // Time per trip as one pair sees it, not divided by n: 200 trips on every pair in 0.02
            // s give 100 us.
            table.Add(kGroup, "round trip, " + pairs + " at once", kRoundTripBytes, "us",
                      rtt * 1e6 / kRoundTrips);
            // The sum over all pairs: 4 pairs with 300 messages of 4096 bytes each in 0.05 s give
            // about 98.3 MB/s.
            table.Add(kGroup, "one-way, " + pairs + ", all", kStreamBytes, "MB/s",
                      double(n) * kStreamed * kStreamBytes / stream / 1e6);
        }
    }
    return true;
}

bool PairsBench::Run(int n, uint32_t count, bool echo, double& seconds) {
    const BenchMessage::Kind kind = echo ? BenchMessage::kEcho : BenchMessage::kData;
    const int32_t size = echo ? kRoundTripBytes : kStreamBytes;
    std::vector<std::vector<uint8_t>> out(static_cast<size_t>(n));
    std::vector<uint32_t> next(size_t(n), 0u);
    int finished = 0;
    bool failed = false;
    for (int i = 0; i < n; ++i) {
        ChannelServerLink& link = *links_[size_t(i)];
        // i is captured by value because the loop variable moves on; the rest are references to
        // locals of this call.
        link.Collect([&, i](const uint8_t* data, int32_t len) {
            uint32_t& seq = next[size_t(i)];
            // seq is the number expected next on this link. A message beyond the last one is a
            // fault too, as is any that arrives after a failure.
            if (failed || seq >= count || !BenchMessage::Matches(data, len, kind, seq, size)) {
                ++faults_;
                failed = true;
                return;
            }
            ++checked_;
            // seq moves on before the stamp, so echo 0 is answered with message 1, and with a
            // count of 200 echo 199 ends the pair's run.
            if (++seq == count) {
                ++finished;
                return;
            }
            if (echo) {
                BenchMessage::Stamp(out[size_t(i)], seq);
                failed = !links_[size_t(i)]->Send(out[size_t(i)].data(), size) || failed;
            }
        });
    }
    // All collectors are in place before the first send, so an early answer finds its own.
    const Stopwatch watch;
    for (int i = 0; i < n && !failed; ++i) {
        std::vector<uint8_t>& first = out[size_t(i)];
        if (echo) {
            BenchMessage::Fill(first, BenchMessage::kEcho, 0, size);
        } else {
            BenchMessage::Fill(first, BenchMessage::kStream, count, BenchMessage::kMinLen);
            BenchMessage::SetWord(first, 2, uint32_t(size));
        }
        failed = !links_[size_t(i)]->Send(first.data(), int32_t(first.size()));
    }
    // Pumping through the first link serves all of them, since they share this thread's message
    // loop.
    const bool done =
        !failed && links_[0]->PumpUntil([&] { return finished == n || failed; }, kTimeoutMs);
    seconds = watch.Seconds();
    // Runs after success and failure alike: a collector left set would refer to locals that are
    // gone.
    for (int i = 0; i < n; ++i)
        links_[size_t(i)]->Collect(nullptr);
    return done && !failed && finished == n;
}
