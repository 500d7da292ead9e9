#include "SampleSet.h"

#include <algorithm>
#include <cmath>

double SampleSet::Median() const {
    if (values_.empty())
        return 0;
    std::vector<double> sorted(values_);
    std::sort(sorted.begin(), sorted.end());
    const size_t mid = sorted.size() / 2;
    return sorted.size() % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

SampleSet::Interval SampleSet::MedianInterval() const {
    if (values_.empty())
        return {};
    std::vector<double> sorted(values_);
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    // below: how many figures may lie under the median, each with its binomial chance, while
    // the chance that more do stays at most 2.5 % (and as much again above).
    double chance = std::pow(0.5, double(n));
    double tail = 0;
    size_t below = 0;
    while (below < n / 2 && tail + chance <= 0.025) {
        tail += chance;
        chance = chance * double(n - below) / double(below + 1);
        ++below;
    }
    const size_t low = below ? below - 1 : 0;
    return {sorted[low], sorted[n - 1 - low]};
}

double SampleSet::Min() const {
    return values_.empty() ? 0 : *std::min_element(values_.begin(), values_.end());
}

double SampleSet::Max() const {
    return values_.empty() ? 0 : *std::max_element(values_.begin(), values_.end());
}
