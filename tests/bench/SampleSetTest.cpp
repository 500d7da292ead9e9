// The median's interval: the order statistics that a table of the binomial distribution gives
// for a 95 % interval, whatever order the figures came in.
#include "SampleSet.h"

#include <gtest/gtest.h>

namespace {

struct IntervalCase {
    size_t count;
    size_t lowRank, highRank; // 1-based ranks in the sorted figures
};

class MedianIntervalTest : public testing::TestWithParam<IntervalCase> {};

TEST_P(MedianIntervalTest, IsTheTabledOrderStatistics) {
    const IntervalCase c = GetParam();
    SampleSet set;
    // Rank r has the value r; added in a scrambled order (7 is coprime with every count).
    for (size_t i = 0; i < c.count; ++i)
        set.Add(double((i * 7) % c.count + 1));
    const SampleSet::Interval interval = set.MedianInterval();
    EXPECT_EQ(interval.low, double(c.lowRank));
    EXPECT_EQ(interval.high, double(c.highRank));
    EXPECT_LE(interval.low, set.Median());
    EXPECT_GE(interval.high, set.Median());
}

INSTANTIATE_TEST_SUITE_P(Counts, MedianIntervalTest,
                         testing::Values(IntervalCase{1, 1, 1}, IntervalCase{5, 1, 5},
                                         IntervalCase{6, 1, 6}, IntervalCase{9, 2, 8},
                                         IntervalCase{25, 8, 18}, IntervalCase{51, 19, 33},
                                         IntervalCase{100, 40, 61}));

TEST(MedianInterval, OfNoFiguresIsEmpty) {
    const SampleSet::Interval interval = SampleSet().MedianInterval();
    EXPECT_EQ(interval.low, 0);
    EXPECT_EQ(interval.high, 0);
}

} // namespace
