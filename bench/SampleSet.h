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

  private:
    std::vector<double> values_;
};
