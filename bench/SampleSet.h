#pragma once
#include <cstddef>
#include <vector>

// The figures of one measurement, one per repetition, in the order they were taken.
class SampleSet {
  public:
    void Add(double value) { values_.push_back(value); }
    size_t Count() const { return values_.size(); }
    double At(size_t i) const { return values_[i]; }
    double Median() const;
    double Min() const;
    double Max() const;
    // The order statistics that hold the true median with at least 95 % confidence, whatever
    // the distribution: the 8th and the 18th of 25 sorted figures. Fewer than 6 give the range.
    struct Interval {
        double low = 0, high = 0;
    };
    Interval MedianInterval() const;

  private:
    std::vector<double> values_;
};
