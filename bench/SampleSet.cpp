#include "SampleSet.h"

#include <algorithm>

double SampleSet::Median() const {
    if (values_.empty())
        return 0;
    std::vector<double> sorted(values_);
    std::sort(sorted.begin(), sorted.end());
    const size_t mid = sorted.size() / 2;
    return sorted.size() % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

double SampleSet::Min() const {
    return values_.empty() ? 0 : *std::min_element(values_.begin(), values_.end());
}

double SampleSet::Max() const {
    return values_.empty() ? 0 : *std::max_element(values_.begin(), values_.end());
}
