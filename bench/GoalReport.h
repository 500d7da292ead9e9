#pragma once
#include "BenchTable.h"

#include <cstdio>
#include <string>
#include <vector>

// The goals as ratios of figures taken in one run. Every repetition runs every part once, so
// the two figures of a ratio are taken side by side, under the same load: the ratio is formed
// per repetition. A goal is met or missed only when the whole 95 % interval of those ratios'
// median lies on one side of the target, so noise alone does not turn one verdict into the
// other; it needs at least kMinReps repetitions. The range is printed beside.
class GoalReport {
  public:
    static constexpr size_t kMinReps = 25;
    struct Ratio {
        double median = 0, low = 0, high = 0, min = 0, max = 0;
        size_t reps = 0;
    };
    enum class Verdict { kMet, kMissed, kWithinNoise, kTooFewReps };
    struct Goal {
        const char* name;
        const char* what;
        bool atMost; // the ratio must stay at or below target, else reach at least target
        double target;
        Ratio ratio;
        Verdict verdict;
    };

    explicit GoalReport(const BenchTable& table);
    // Prints every goal whose figures the table holds, and the rule of the verdicts. A missed
    // goal is a finding, not a failure of the run.
    void Print(FILE* out) const;
    // One row per goal: platform,name,ratio,low,high,min,max,reps,target,verdict.
    bool WriteCsv(const std::string& path, const std::string& platform) const;
    // Prints the ratios that tell where the time goes.
    void PrintContext(FILE* out) const;
    // Prints, for every message size, the channel's round trip and one-way throughput over the
    // raw pipe with the hop, and over the same with the cipher.
    void PrintSweep(FILE* out) const;

  private:
    // a over b, from two rows of the same repetitions.
    static bool Divide(const BenchRow* a, const BenchRow* b, Ratio& r);
    static std::string Target(const Goal& goal);
    static const char* VerdictText(Verdict verdict);

    const BenchTable& table_;
    std::vector<Goal> goals_;
};
