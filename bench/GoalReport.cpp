/*
 * Turns the samples of a finished benchmark table into ratios and judges some of them against
 * fixed targets. The constructor works through the goal list once and keeps the results, which the
 * summary and the CSV then print, while the size sweep and the context list go back to the table
 * when they are called. The table is held by reference, so it has to outlive the report. All
 * ratios come from one routine that pairs two rows repetition by repetition, and a pair it refuses
 * is left out of the output or shown as a dash.
 */
#include "GoalReport.h"
#include "CipherBench.h"
#include "ConnectBench.h"
#include "LinkBench.h"

#include <algorithm>
#include <fstream>

namespace {
constexpr int32_t kLargest = 65526;
constexpr int32_t kSmallest = 64;

// Key of one table row. All three parts must equal what the benchmark recorded, which is why the
// names are taken from the benchmark classes' own constants.
struct RowRef {
    const char* group;
    const char* name;
    int32_t bytes;
};

// The ratio is a's figure over b's; both are times, or both throughputs.
struct GoalRows {
    // The name is the short key in the first column and in the CSV, and what is the wording shown
    // beside it.
    const char* name;
    const char* what;
    bool atMost;
    double target;
    RowRef a, b;
};

// A ratio printed for information: it has no target and so gets no verdict.
struct ContextRows {
    const char* what;
    RowRef a, b;
};

// The connect rows use 0 bytes because ConnectBench records its figures under that size. For the
// two cipher goals the bare loop is the numerator: if it ran at 100 and Encrypt at 80, the ratio
// would be 1.25, meaning Encrypt takes 1.25 times as long and misses a target of 1.00.
const GoalRows kGoals[] = {
    {"rtt64_vs_hop",
     "channel 64 B round trip / raw+hop round trip",
     true,
     1.10,
     {LinkBench::kChannelGroup, LinkBench::kRoundTrip, kSmallest},
     {LinkBench::kHopGroup, LinkBench::kRoundTrip, kSmallest}},
    {"stream64_vs_hop",
     "channel 64 B one-way messages/s / raw+hop",
     false,
     0.90,
     {LinkBench::kChannelGroup, LinkBench::kOneWay, kSmallest},
     {LinkBench::kHopGroup, LinkBench::kOneWay, kSmallest}},
    {"bulk_vs_serial",
     "channel 65526 B one-way / raw+ciph one-way",
     false,
     0.95,
     {LinkBench::kChannelGroup, LinkBench::kOneWay, kLargest},
     {LinkBench::kRawCipherGroup, LinkBench::kOneWay, kLargest}},
    {"connect_vs_mandated",
     "channel connect / what a connection must make",
     true,
     1.05,
     {ConnectBench::kGroup, ConnectBench::kChannel, 0},
     {ConnectBench::kGroup, ConnectBench::kMandated, 0}},
    // Times from throughputs: the bare loop's throughput over the mode's.
    {"encrypt_vs_bare",
     "Encrypt 65526 B time / bare chained block loop",
     true,
     1.00,
     {CipherBench::kGroup, CipherBench::kBareEncrypt, kLargest},
     {CipherBench::kGroup, CipherBench::kEncrypt, kLargest}},
    {"decrypt_vs_bare",
     "Decrypt 65526 B time / bare chained block loop",
     true,
     1.00,
     {CipherBench::kGroup, CipherBench::kBareDecrypt, kLargest},
     {CipherBench::kGroup, CipherBench::kDecrypt, kLargest}},
};

const ContextRows kContext[] = {
    {"raw+hop 64 B round trip / raw round trip (the hop itself)",
     {LinkBench::kHopGroup, LinkBench::kRoundTrip, kSmallest},
     {LinkBench::kRawGroup, LinkBench::kRoundTrip, kSmallest}},
    {"channel 64 B round trip / raw+ciph round trip",
     {LinkBench::kChannelGroup, LinkBench::kRoundTrip, kSmallest},
     {LinkBench::kRawCipherGroup, LinkBench::kRoundTrip, kSmallest}},
    {"channel 4096 B round trip / raw+hop round trip",
     {LinkBench::kChannelGroup, LinkBench::kRoundTrip, 4096},
     {LinkBench::kHopGroup, LinkBench::kRoundTrip, 4096}},
    {"channel 4096 B one-way / raw+hop one-way",
     {LinkBench::kChannelGroup, LinkBench::kOneWay, 4096},
     {LinkBench::kHopGroup, LinkBench::kOneWay, 4096}},
    {"connect_vs_raw: channel connect / raw create, connect, 12 B",
     {ConnectBench::kGroup, ConnectBench::kChannel, 0},
     {ConnectBench::kGroup, ConnectBench::kRaw, 0}},
    {"what a connection must make / raw create, connect, 12 B",
     {ConnectBench::kGroup, ConnectBench::kMandated, 0},
     {ConnectBench::kGroup, ConnectBench::kRaw, 0}},
    {"raw+ciph 65526 B one-way / raw one-way",
     {LinkBench::kRawCipherGroup, LinkBench::kOneWay, kLargest},
     {LinkBench::kRawGroup, LinkBench::kOneWay, kLargest}},
};

// Gives null when the table has no such row, which Divide accepts as "no ratio".
const BenchRow* Find(const BenchTable& table, const RowRef& row) {
    return table.Find(row.group, row.name, row.bytes);
}

} // namespace

// A goal whose rows are absent or cannot be paired is skipped altogether, so goals_ may be shorter
// than kGoals, or empty after a partial run. The order of kGoals is kept.
GoalReport::GoalReport(const BenchTable& table) : table_(table) {
    for (const GoalRows& g : kGoals) {
        Goal goal{g.name, g.what, g.atMost, g.target, {}, Verdict::kTooFewReps};
        if (!Divide(Find(table, g.a), Find(table, g.b), goal.ratio))
            continue;
        // Met or missed only when the median's whole interval lies on one side of the target.
        const Ratio& r = goal.ratio;
        // With a target of at most 1.10, an interval of 1.02-1.08 is met, 1.12-1.20 is missed and
        // 1.08-1.13 is neither. An end exactly on the target counts towards met, not missed. For
        // an "at least" goal the two ends swap roles.
        const bool met = g.atMost ? r.high <= g.target : r.low >= g.target;
        const bool missed = g.atMost ? r.low > g.target : r.high < g.target;
        // Below kMinReps the verdict set at construction stays, but the ratio is still kept and
        // printed.
        if (goal.ratio.reps >= kMinReps)
            goal.verdict = met ? Verdict::kMet : missed ? Verdict::kMissed : Verdict::kWithinNoise;
        goals_.push_back(goal);
    }
}

// Sample i of one row is divided by sample i of the other, so both rows must hold the same
// repetitions in the same order. Merged rows, empty rows and rows of unequal length are refused.
// On refusal r is left as the caller passed it.
bool GoalReport::Divide(const BenchRow* a, const BenchRow* b, Ratio& r) {
    if (!a || !b || a->merged || b->merged || a->Reps() == 0 || a->Reps() != b->Reps())
        return false;
    // The median is taken over the ratios, not formed from the two medians. Samples 10, 20, 30
    // over 10, 10, 30 give ratios 1, 2, 1 and a median of 1, whereas the medians 20 and 10 would
    // give 2.
    SampleSet ratios;
    for (size_t i = 0; i < a->Reps(); ++i)
        ratios.Add(a->samples.At(i) / b->samples.At(i));
    r.median = ratios.Median();
    // low and high bound the median and decide the verdict; min and max below are the extremes of
    // the ratios and are only shown.
    const SampleSet::Interval interval = ratios.MedianInterval();
    r.low = interval.low;
    r.high = interval.high;
    r.min = ratios.Min();
    r.max = ratios.Max();
    r.reps = ratios.Count();
    return true;
}

// Gives the target with its direction, such as "<=1.10" or ">=0.90", for both the printed table
// and the CSV. Two decimals are kept, so a finer target would be shown rounded while the verdict
// used the exact value.
std::string GoalReport::Target(const Goal& goal) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%.2f", goal.atMost ? "<=" : ">=", goal.target);
    return text;
}

// These words also go into the CSV, so changing one changes what a reader of that file has to
// match.
const char* GoalReport::VerdictText(Verdict verdict) {
    switch (verdict) {
    case Verdict::kMet:
        return "met";
    case Verdict::kMissed:
        return "missed";
    case Verdict::kWithinNoise:
        return "within-noise";
    // Leaves the switch for the return below, which gives the function a result for a value
    // outside the enum too.
    case Verdict::kTooFewReps:
        break;
    }
    return "too-few-reps";
}

// The explanation comes first, then one line per kept goal. The ranks 8 and 18 are written out for
// 25 repetitions and do not follow kMinReps, so a change to that constant needs new wording here.
void GoalReport::Print(FILE* out) const {
    std::fprintf(out,
                 "verdict rule: the median of the per-repetition ratios (each repetition runs "
                 "every part once,\ninterleaved), from at least %u repetitions; met or missed "
                 "when its 95 %% interval (low-high:\nthe 8th and the 18th of 25) lies wholly on "
                 "one side of the target, else within-noise;\nmin and max are the range.\n",
                 unsigned(kMinReps));
    // The column widths repeat those of the row format below; change both together or the columns
    // drift apart.
    std::fprintf(out, "%-19s %-48s %6s %6s %6s %6s %6s %4s  %-7s %s\n", "goal", "ratio", "median",
                 "low", "high", "min", "max", "reps", "target", "verdict");
    for (const Goal& g : goals_)
        std::fprintf(out, "%-19s %-48s %6.3f %6.3f %6.3f %6.3f %6.3f %4u  %-7s %s\n", g.name,
                     g.what, g.ratio.median, g.ratio.low, g.ratio.high, g.ratio.min, g.ratio.max,
                     unsigned(g.ratio.reps), Target(g).c_str(), VerdictText(g.verdict));
}

// Writes the header even when no goal was kept. The platform text goes in unquoted, so it must not
// contain a comma or a line break. An existing file at the path is replaced.
bool GoalReport::WriteCsv(const std::string& path, const std::string& platform) const {
    // Binary: line ends are LF on every platform, as the script's own lines are.
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return false;
    // Together with std::fixed this means four digits after the point, one more than Print shows.
    out.precision(4);
    out << std::fixed << "platform,name,ratio,low,high,min,max,reps,target,verdict\n";
    for (const Goal& g : goals_)
        out << platform << ',' << g.name << ',' << g.ratio.median << ',' << g.ratio.low << ','
            << g.ratio.high << ',' << g.ratio.min << ',' << g.ratio.max << ',' << g.ratio.reps
            << ',' << Target(g) << ',' << VerdictText(g.verdict) << '\n';
    return static_cast<bool>(out);
}

// One line per message size and one cell per column, each cell being the channel's row over the
// row of the same measurement and size in the column's group.
void GoalReport::PrintSweep(FILE* out) const {
    const struct {
        const char* measurement;
        const char* over;
    } columns[] = {{LinkBench::kRoundTrip, LinkBench::kHopGroup},
                   {LinkBench::kRoundTrip, LinkBench::kHopCipherGroup},
                   {LinkBench::kOneWay, LinkBench::kHopGroup},
                   {LinkBench::kOneWay, LinkBench::kHopCipherGroup}};
    bool header = false;
    for (int32_t size : LinkBench::kSizes) {
        std::string line;
        for (const auto& c : columns) {
            Ratio r;
            // The dash stays when Divide refuses the pair, so the later columns keep their places.
            char cell[40] = "-";
            if (Divide(table_.Find(LinkBench::kChannelGroup, c.measurement, size),
                       table_.Find(c.over, c.measurement, size), r))
                std::snprintf(cell, sizeof cell, "%.3f [%.3f-%.3f]", r.median, r.min, r.max);
            char padded[48];
            // Pads the cell to the heading's column width; a cell such as "1.034 [1.021-1.050]"
            // takes 19 of the 21 places.
            std::snprintf(padded, sizeof padded, " %-21s", cell);
            line += padded;
        }
        // A bracket appears only in a cell that holds a ratio, so a line without one is all dashes
        // and is dropped.
        if (line.find('[') == std::string::npos)
            continue;
        // The heading waits for the first line with figures, so a run without link figures prints
        // nothing at all.
        if (!header)
            std::fprintf(out,
                         "\nsize sweep: the channel over raw+hop and over raw+hop with the cipher, "
                         "median [min-max] of\nthe per-repetition ratios; round trips are times "
                         "(lower is better), one-way are throughputs (higher)\n%6s %-21s %-21s "
                         "%-21s %-21s\n",
                         "bytes", " rtt / hop", " rtt / hop+ciph", " one-way / hop",
                         " one-way / hop+ciph");
        header = true;
        std::fprintf(out, "%6d%s\n", size, line.c_str());
    }
}

// As in the sweep, the heading is held back until one ratio exists, and rows that cannot be paired
// are passed over.
void GoalReport::PrintContext(FILE* out) const {
    bool header = false;
    for (const ContextRows& c : kContext) {
        Ratio r;
        if (!Divide(Find(table_, c.a), Find(table_, c.b), r))
            continue;
        if (!header)
            std::fprintf(out, "\n%-65s %6s %6s %6s\n", "where the time goes", "median", "min",
                         "max");
        header = true;
        std::fprintf(out, "%-65s %6.3f %6.3f %6.3f\n", c.what, r.median, r.min, r.max);
    }
}
