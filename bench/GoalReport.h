#pragma once
#include "BenchTable.h"

#include <cstdio>

// The three goals as ratios of figures taken in one run: the ratio of the medians, and
// the range of the ratio over the repetitions, which ran side by side.
class GoalReport {
  public:
    explicit GoalReport(const BenchTable& table) : table_(table) {}
    // Prints every goal whose figures the table holds; false when one of them is missed.
    bool Print(FILE* out) const;
    // Prints the ratios that tell where the time goes: the channel against the same serial work
    // without threads and windows, and the ceiling that a sender which finishes both writes
    // before it encrypts the next message leaves to the throughput goal.
    void PrintContext(FILE* out) const;

  private:
    struct Ratio {
        double median = 0, min = 0, max = 0;
    };

    // Time of a over time of b, from two throughputs: b's throughput over a's.
    static bool TimeRatio(const BenchRow* a, const BenchRow* b, Ratio& r);
    static bool ThroughputOverSlowest(const BenchRow* a, const BenchRow* const parts[3], Ratio& r);
    // Encrypt time over Encrypt plus raw pipe time, from the throughputs of both.
    static bool SerialCeiling(const BenchRow* encrypt, const BenchRow* raw, Ratio& r);
    static bool PrintLine(FILE* out, const char* what, const Ratio& r, const char* rule, bool met);
    static void PrintInfo(FILE* out, const char* what, const Ratio& r);

    const BenchTable& table_;
};
