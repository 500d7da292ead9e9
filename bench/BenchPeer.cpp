/*
 * Serves one link: Run takes in messages one at a time and Handle answers each according to its
 * first word. A stream request leaves its mean send time in sendNanoseconds_, which the next
 * kStats answer reports first.
 */
#include "BenchPeer.h"
#include "BenchMessage.h"
#include "Stopwatch.h"

namespace {
// The driver is never silent this long while it runs.
constexpr uint32_t kIdleTimeoutMs = 120000;
} // namespace

int BenchPeer::Run() {
    const IBenchLink::Sink sink = [this](const uint8_t* data, int32_t len) { Handle(data, len); };
    while (!quit_ && !failed_)
        failed_ = !link_.ReceiveOne(sink, kIdleTimeoutMs);
    return failed_ ? 1 : 0;
}

void BenchPeer::Handle(const uint8_t* data, int32_t len) {
    switch (BenchMessage::Word(data, len, 0)) {
    case BenchMessage::kEcho:
        failed_ = !link_.Send(data, len) || failed_;
        break;
    case BenchMessage::kStream: {
        const uint32_t count = BenchMessage::Word(data, len, 1);
        const int32_t size = int32_t(BenchMessage::Word(data, len, 2));
        BenchMessage::Fill(out_, BenchMessage::kData, 0, size);
        double sending = 0;
        for (uint32_t seq = 0; seq < count && !failed_; ++seq) {
            BenchMessage::Stamp(out_, seq);
            // Only the Send call is timed; stamping the number stays outside.
            const Stopwatch watch;
            failed_ = !link_.Send(out_.data(), int32_t(out_.size()));
            sending += watch.Seconds();
        }
        // 100 messages sent in 0.002 s give 20000 ns each. A count of 0 gives 0 instead of a
        // division by zero.
        sendNanoseconds_ = count ? uint32_t(sending * 1e9 / count) : 0;
        break;
    }
    case BenchMessage::kStats: {
        std::vector<uint32_t> words{sendNanoseconds_};
        if (stats_) {
            const std::vector<uint32_t> more = stats_();
            words.insert(words.end(), more.begin(), more.end());
        }
        // One word makes 8 + 4 + 4 = 16 bytes: kind, count, the figure, and the count again at the
        // end.
        BenchMessage::Fill(out_, BenchMessage::kStats, uint32_t(words.size()),
                           int32_t(8 + 4 * words.size() + 4));
        for (size_t i = 0; i < words.size(); ++i)
            BenchMessage::SetWord(out_, int32_t(2 + i), words[i]);
        failed_ = !link_.Send(out_.data(), int32_t(out_.size())) || failed_;
        break;
    }
    case BenchMessage::kQuit:
        quit_ = true;
        break;
    default:
        failed_ = true;
    }
}
