#include "transport/QueueBudget.h"
#include "ResourceProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

constexpr LONG kLimit = 4;
constexpr DWORD kLongMs = 10000;
constexpr DWORD kShortMs = 50;

class QueueBudgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        budget.Open();
        ASSERT_TRUE(stop.Valid());
    }

    // Takes units on a thread of its own, as the reader does.
    std::future<bool> TakeAside(LONG units) {
        return std::async(std::launch::async,
                          [this, units] { return budget.Take(units, stop.Get()); });
    }

    static bool Ready(std::future<bool>& f, DWORD ms) {
        return f.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    }

    QueueBudget budget{kLimit};
    UniqueEvent stop = UniqueEvent::Manual();
};

// A reader whose owner keeps up never waits, and costs no event.
TEST_F(QueueBudgetTest, UpToTheLimitTakesWithoutWaitingOrAnEvent) {
    const DWORD before = ResourceProbe::Handles();
    ASSERT_GT(before, 0u) << "a count that sees no handle proves nothing";
    for (int round = 0; round < 3; ++round) {
        for (LONG i = 0; i < kLimit; ++i)
            ASSERT_TRUE(budget.Take(1, stop.Get()));
        budget.Give(kLimit);
    }
    EXPECT_EQ(ResourceProbe::Handles(), before);
}

// Past the limit the reader waits until the owner brings what is outstanding back to the limit:
// a give that leaves it above does not wake it.
TEST_F(QueueBudgetTest, PastTheLimitWaitsForRoom) {
    ASSERT_TRUE(budget.Take(kLimit, stop.Get()));
    auto taker = TakeAside(2); // outstanding 6
    EXPECT_FALSE(Ready(taker, kShortMs));
    budget.Give(1); // 5: still above
    EXPECT_FALSE(Ready(taker, kShortMs));
    budget.Give(1); // 4: at the limit, room
    ASSERT_TRUE(Ready(taker, kLongMs));
    EXPECT_TRUE(taker.get());
}

TEST_F(QueueBudgetTest, AStopEndsTheWaitWithNothingReserved) {
    ASSERT_TRUE(budget.Take(kLimit, stop.Get()));
    auto taker = TakeAside(3);
    EXPECT_FALSE(Ready(taker, kShortMs));
    stop.Set();
    ASSERT_TRUE(Ready(taker, kLongMs));
    EXPECT_FALSE(taker.get());
    // Only the first take is outstanding: giving it back makes room for a whole limit again.
    stop.Reset();
    budget.Give(kLimit);
    EXPECT_TRUE(budget.Take(kLimit, stop.Get()));
}

TEST_F(QueueBudgetTest, OpenStartsAfreshWithNothingOutstanding) {
    ASSERT_TRUE(budget.Take(kLimit, stop.Get()));
    budget.Open();
    auto taker = TakeAside(kLimit);
    ASSERT_TRUE(Ready(taker, kLongMs));
    EXPECT_TRUE(taker.get());
}

// The event outlives a reader: the room signalled for one must not let the next one past the
// limit.
TEST_F(QueueBudgetTest, ARoomSignalLeftOverFromAnEarlierReaderDoesNotOpenTheLimit) {
    ASSERT_TRUE(budget.Take(kLimit, stop.Get()));
    auto first = TakeAside(1);
    EXPECT_FALSE(Ready(first, kShortMs));
    budget.Give(1); // back to the limit: room is signalled
    ASSERT_TRUE(Ready(first, kLongMs));
    ASSERT_TRUE(first.get());

    budget.Open();
    ASSERT_TRUE(budget.Take(kLimit, stop.Get()));
    auto next = TakeAside(1);
    EXPECT_FALSE(Ready(next, kShortMs));
    budget.Give(1);
    ASSERT_TRUE(Ready(next, kLongMs));
    EXPECT_TRUE(next.get());
}

} // namespace
