#pragma once
#include "SampleSet.h"

#include <cstdint>
#include <cstdio>
#include <list>
#include <string>

// One measured quantity: its figures per repetition, or the summary read back from another run.
struct BenchRow {
    std::string platform;
    std::string group;
    std::string name;
    int64_t bytes = 0;
    std::string unit;
    SampleSet samples;
    bool merged = false; // read from a CSV: only the summary below is known
    double mergedMedian = 0, mergedMin = 0, mergedMax = 0;
    size_t mergedReps = 0;

    double Median() const { return merged ? mergedMedian : samples.Median(); }
    double Min() const { return merged ? mergedMin : samples.Min(); }
    double Max() const { return merged ? mergedMax : samples.Max(); }
    size_t Reps() const { return merged ? mergedReps : samples.Count(); }
};

// Every figure of one run, printed side by side and written as CSV.
class BenchTable {
  public:
    explicit BenchTable(std::string platform) : platform_(std::move(platform)) {}

    void Add(const std::string& group, const std::string& name, int64_t bytes,
             const std::string& unit, double value);
    const BenchRow* Find(const std::string& group, const std::string& name, int64_t bytes) const;
    // Adds the rows of an earlier run (the native cipher figures) so one table shows both.
    bool MergeCsv(const std::string& path);
    void Print(FILE* out) const;
    bool WriteCsv(const std::string& path) const;

  private:
    std::string platform_;
    std::list<BenchRow> rows_; // stable addresses, in the order first added
};
