/*
 * Measures one link against a peer that answers requests: for each size it times echoed round
 * trips, then a stream the peer sends on request, and then asks the peer for its own figures.
 * Requests are all built in the one buffer out_, so the steps run strictly one after another.
 * Echoes and stream messages go through Expect, which counts them as checked or faulty, while
 * PeerStats decodes its answer itself. The first failure ends the repetition, and the size at
 * which it happened adds nothing to the table.
 */
#include "LinkBench.h"
#include "BenchMessage.h"
#include "BenchTable.h"
#include "Stopwatch.h"

namespace {

constexpr uint32_t kReceiveTimeoutMs = 20000;

// Enough messages for some tens of milliseconds per measurement. The largest stream is a goal's
// figure: 120 messages (about 0.13 s) let the load of the rest of the machine spread its
// per-repetition ratio from 0.5 to 1.5, so it runs about half a second.
int RoundTripsFor(int32_t size) {
    // Limits are inclusive: 1024 and 4096 both run 300 round trips, 16384 runs 150 and 65526 runs
    // 60.
    return size <= 256 ? 500 : size <= 4096 ? 300 : size <= 16384 ? 150 : 60;
}
int StreamFor(int32_t size) {
    return size <= 256 ? 2000 : size <= 4096 ? 1000 : size <= 16384 ? 300 : 480;
}

} // namespace

bool LinkBench::RunOnce(BenchTable& table, bool record) {
    std::vector<uint32_t> peer;
    for (int32_t size : kSizes) {
        double us = 0, mbps = 0;
        // The order matters: peer[0] is reported as the send call while streaming, so the peer is
        // asked right after its stream of this size.
        if (!RoundTrip(size, RoundTripsFor(size), us) || !OneWay(size, StreamFor(size), mbps) ||
            !PeerStats(peer) || peer.empty())
            return false;
        if (record) {
            table.Add(group_, kRoundTrip, size, "us", us);
            table.Add(group_, kOneWay, size, "MB/s", mbps);
            table.Add(group_, kSendCall, size, "us", peer[0] / 1000.0);
        }
    }
    return true;
}

bool LinkBench::SendMessage() {
    return link_.Send(out_.data(), int32_t(out_.size()));
}

// A receive that fails or times out and a message that does not match each count as one fault.
bool LinkBench::Expect(uint32_t kind, uint32_t seq, int32_t len) {
    bool matched = false;
    const bool received = link_.ReceiveOne(
        [&](const uint8_t* data, int32_t n) {
            matched = BenchMessage::Matches(data, n, BenchMessage::Kind(kind), seq, len);
        },
        kReceiveTimeoutMs);
    if (received && matched) {
        ++checked_;
        return true;
    }
    ++faults_;
    return false;
}

bool LinkBench::RoundTrip(int32_t size, int count, double& microseconds) {
    BenchMessage::Fill(out_, BenchMessage::kEcho, 0, size);
    Stopwatch watch;
    for (int seq = 0; seq < count; ++seq) {
        BenchMessage::Stamp(out_, uint32_t(seq));
        if (!SendMessage() || !Expect(BenchMessage::kEcho, uint32_t(seq), size))
            return false;
    }
    // 500 echoes in 0.02 s give 40 us per round trip.
    microseconds = watch.Seconds() * 1e6 / count;
    return true;
}

bool LinkBench::OneWay(int32_t size, int count, double& megabytesPerSecond) {
    // The request carries the message count where an echo carries its sequence number, and the
    // wanted size in word 2.
    BenchMessage::Fill(out_, BenchMessage::kStream, uint32_t(count), BenchMessage::kMinLen);
    BenchMessage::SetWord(out_, 2, uint32_t(size));
    Stopwatch watch;
    if (!SendMessage())
        return false;
    for (int seq = 0; seq < count; ++seq)
        if (!Expect(BenchMessage::kData, uint32_t(seq), size))
            return false;
    // The clock started before the request went out, so its way to the peer is included. 480
    // messages of 65526 bytes in 0.5 s give about 62.9 MB/s.
    megabytesPerSecond = double(count) * size / watch.Seconds() / 1e6;
    return true;
}

bool LinkBench::PeerStats(std::vector<uint32_t>& words) {
    BenchMessage::Fill(out_, BenchMessage::kStats, 0, BenchMessage::kMinLen);
    if (!SendMessage())
        return false;
    bool ok = false;
    const bool received = link_.ReceiveOne(
        [&](const uint8_t* data, int32_t n) {
            const uint32_t count = BenchMessage::Word(data, n, 1);
            // The length must be 12 bytes plus 4 per figure, so 2 figures need 20 bytes. On a
            // mismatch words stays empty and the call fails.
            ok = BenchMessage::Word(data, n, 0) == BenchMessage::kStats &&
                 n == int32_t(12 + 4 * count);
            words.clear();
            for (uint32_t i = 0; ok && i < count; ++i)
                words.push_back(BenchMessage::Word(data, n, int32_t(2 + i)));
        },
        kReceiveTimeoutMs);
    return received && ok;
}

// Returns once the request is sent, without waiting for the peer to end.
bool LinkBench::StopPeer() {
    BenchMessage::Fill(out_, BenchMessage::kQuit, 0, BenchMessage::kMinLen);
    return SendMessage();
}
