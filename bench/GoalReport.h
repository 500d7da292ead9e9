#pragma once
#include "BenchTable.h"

#include <cstdio>
#include <string>
#include <vector>

// The goals as ratios of figures taken in one run: the ratio of the medians, and the range of
// the ratio over the repetitions, which ran side by side.
class GoalReport {
  public:
    struct Ratio {
        double median = 0, min = 0, max = 0;
    };
    struct Goal {
        const char* name;
        const char* what;
        bool atMost; // the ratio must stay at or below target, else reach at least target
        double target;
        Ratio ratio;
        bool met;
    };

    explicit GoalReport(const BenchTable& table);
    // Prints every goal whose figures the table holds. A missed goal is a finding, not a failure
    // of the run.
    void Print(FILE* out) const;
    // One row per goal: platform,name,ratio,min,max,target,verdict.
    bool WriteCsv(const std::string& path, const std::string& platform) const;
    // Prints the ratios that tell where the time goes.
    void PrintContext(FILE* out) const;

  private:
    // a over b, from two rows of the same repetitions.
    static bool Divide(const BenchRow* a, const BenchRow* b, Ratio& r);
    static std::string Target(const Goal& goal);

    const BenchTable& table_;
    std::vector<Goal> goals_;
};
