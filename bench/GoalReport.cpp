#include "GoalReport.h"
#include "CipherBench.h"
#include "LinkBench.h"

#include <algorithm>

namespace {
constexpr int32_t kLargest = 65526;
constexpr int32_t kSmallest = 64;
constexpr double kCipherModeLimit = 1.10;
constexpr double kThroughputFloor = 0.80;
constexpr double kRoundTripLimit = 1.5;

// The range of a ratio over the repetitions, which ran side by side.
template <typename PerRep> void Spread(size_t reps, PerRep ratioAt, double& min, double& max) {
    for (size_t i = 0; i < reps; ++i) {
        const double v = ratioAt(i);
        min = i == 0 ? v : std::min(min, v);
        max = i == 0 ? v : std::max(max, v);
    }
}
} // namespace

bool GoalReport::TimeRatio(const BenchRow* a, const BenchRow* b, Ratio& r) {
    if (!a || !b || a->merged || b->merged || a->Reps() == 0 || a->Reps() != b->Reps())
        return false;
    r.median = b->Median() / a->Median();
    Spread(
        a->Reps(), [&](size_t i) { return b->samples.At(i) / a->samples.At(i); }, r.min, r.max);
    return true;
}

bool GoalReport::ThroughputOverSlowest(const BenchRow* a, const BenchRow* const parts[3],
                                       Ratio& r) {
    if (!a || a->Reps() == 0)
        return false;
    for (int p = 0; p < 3; ++p)
        if (!parts[p] || parts[p]->Reps() != a->Reps())
            return false;
    const double slowestMedian =
        std::min({parts[0]->Median(), parts[1]->Median(), parts[2]->Median()});
    r.median = a->Median() / slowestMedian;
    for (size_t i = 0; i < a->Reps(); ++i) {
        const double slowest =
            std::min({parts[0]->samples.At(i), parts[1]->samples.At(i), parts[2]->samples.At(i)});
        const double v = a->samples.At(i) / slowest;
        r.min = i == 0 ? v : std::min(r.min, v);
        r.max = i == 0 ? v : std::max(r.max, v);
    }
    return true;
}

bool GoalReport::SerialCeiling(const BenchRow* encrypt, const BenchRow* raw, Ratio& r) {
    if (!encrypt || !raw || encrypt->Reps() == 0 || encrypt->Reps() != raw->Reps())
        return false;
    // Per byte: 1/encrypt of cipher time, 1/raw of pipe time, one after the other.
    const auto ceiling = [](double enc, double pipe) { return pipe / (pipe + enc); };
    r.median = ceiling(encrypt->Median(), raw->Median());
    const auto ratioAt = [&](size_t i) {
        return ceiling(encrypt->samples.At(i), raw->samples.At(i));
    };
    Spread(encrypt->Reps(), ratioAt, r.min, r.max);
    return true;
}

void GoalReport::PrintInfo(FILE* out, const char* what, const Ratio& r) {
    std::fprintf(out, "%-58s %6.3f %6.3f %6.3f\n", what, r.median, r.min, r.max);
}

void GoalReport::PrintContext(FILE* out) const {
    // Only a run with the pipes has anything to say here.
    if (!table_.Find(LinkBench::kRawGroup, LinkBench::kOneWay, kLargest))
        return;
    std::fprintf(out, "\n%-58s %6s %6s %6s\n", "where the time goes", "ratio", "min", "max");
    Ratio r;
    const BenchRow* channelWay =
        table_.Find(LinkBench::kChannelGroup, LinkBench::kOneWay, kLargest);
    const BenchRow* serialWay =
        table_.Find(LinkBench::kRawCipherGroup, LinkBench::kOneWay, kLargest);
    // From throughputs, TimeRatio gives the channel's throughput over the serial one's.
    if (TimeRatio(serialWay, channelWay, r))
        PrintInfo(out, "channel one-way 65526 B / raw pipe with cipher, one thread", r);
    if (SerialCeiling(table_.Find(CipherBench::kGroup, CipherBench::kEncrypt, kLargest),
                      table_.Find(LinkBench::kRawGroup, LinkBench::kOneWay, kLargest), r))
        PrintInfo(out, "ceiling: Encrypt time / (Encrypt + raw pipe time), 65526 B", r);
    const BenchRow* channelTrip =
        table_.Find(LinkBench::kChannelGroup, LinkBench::kRoundTrip, kSmallest);
    const BenchRow* serialTrip =
        table_.Find(LinkBench::kRawCipherGroup, LinkBench::kRoundTrip, kSmallest);
    if (TimeRatio(serialTrip, channelTrip, r))
        PrintInfo(out, "channel 64 B round trip / raw pipe with cipher round trip", r);
}

bool GoalReport::PrintLine(FILE* out, const char* what, const Ratio& r, const char* rule,
                           bool met) {
    std::fprintf(out, "%-58s %6.3f %6.3f %6.3f  %-8s %s\n", what, r.median, r.min, r.max, rule,
                 met ? "met" : "MISSED");
    return met;
}

bool GoalReport::Print(FILE* out) const {
    std::fprintf(out, "%-58s %6s %6s %6s  %-8s %s\n", "goal (ratio of medians; range over reps)",
                 "ratio", "min", "max", "goal", "verdict");
    bool allMet = true;
    Ratio r;
    const BenchRow* enc = table_.Find(CipherBench::kGroup, CipherBench::kEncrypt, kLargest);
    const BenchRow* dec = table_.Find(CipherBench::kGroup, CipherBench::kDecrypt, kLargest);
    if (TimeRatio(enc, table_.Find(CipherBench::kGroup, CipherBench::kBareEncrypt, kLargest), r))
        allMet = PrintLine(out, "Encrypt 65526 B time / bare chained TeaEncryptBlock loop", r,
                           "<= 1.10", r.median <= kCipherModeLimit) &&
                 allMet;
    if (TimeRatio(dec, table_.Find(CipherBench::kGroup, CipherBench::kBareDecrypt, kLargest), r))
        allMet = PrintLine(out, "Decrypt 65526 B time / bare chained TeaDecryptBlock loop", r,
                           "<= 1.10", r.median <= kCipherModeLimit) &&
                 allMet;
    const BenchRow* parts[3] = {table_.Find(LinkBench::kRawGroup, LinkBench::kOneWay, kLargest),
                                enc, dec};
    if (ThroughputOverSlowest(table_.Find(LinkBench::kChannelGroup, LinkBench::kOneWay, kLargest),
                              parts, r))
        allMet = PrintLine(out, "channel one-way 65526 B / slowest of raw, Encrypt, Decrypt", r,
                           ">= 0.80", r.median >= kThroughputFloor) &&
                 allMet;
    // Round trips are times already: channel over raw is the ratio of times.
    const BenchRow* rawTrip = table_.Find(LinkBench::kRawGroup, LinkBench::kRoundTrip, kSmallest);
    const BenchRow* channelTrip =
        table_.Find(LinkBench::kChannelGroup, LinkBench::kRoundTrip, kSmallest);
    if (TimeRatio(rawTrip, channelTrip, r))
        allMet = PrintLine(out, "channel 64 B round trip / raw pipe round trip", r, "<= 1.5",
                           r.median <= kRoundTripLimit) &&
                 allMet;
    return allMet;
}
