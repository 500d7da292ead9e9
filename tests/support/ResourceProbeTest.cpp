// The counts that every leak check compares: each sees one more while a thread of this process runs
// or a handle is open, and is back once it is gone.
#include "MessagePump.h"
#include "ResourceProbe.h"
#include "win32/UniqueEvent.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// A thread's end reaches the count a little after it has been joined.
constexpr unsigned kSettleMs = 5000;

TEST(ResourceProbeTest, CountsAThreadOfThisProcessWhileItRuns) {
    const uint32_t before = ResourceProbe::Threads();
    ASSERT_GT(before, 0u) << "a count that sees no thread proves nothing";
    const UniqueEvent stop = UniqueEvent::Manual();
    ASSERT_TRUE(stop.Valid());
    std::thread worker([&] { stop.Wait(INFINITE); });
    EXPECT_EQ(ResourceProbe::Threads(), before + 1);
    stop.Set();
    worker.join();
    EXPECT_TRUE(PumpUntil([&] { return ResourceProbe::Threads() == before; }, kSettleMs));
}

TEST(ResourceProbeTest, CountsAHandleWhileItIsOpen) {
    const uint32_t before = ResourceProbe::Handles();
    ASSERT_GT(before, 0u) << "a count that sees no handle proves nothing";
    UniqueEvent event = UniqueEvent::Manual();
    ASSERT_TRUE(event.Valid());
    EXPECT_EQ(ResourceProbe::Handles(), before + 1);
    event.Close();
    EXPECT_EQ(ResourceProbe::Handles(), before);
}

// A process that once held many handles keeps its high values after the low ones are freed.
TEST(ResourceProbeTest, CountsAHandleHeldAboveManyFreedOnes) {
    const uint32_t before = ResourceProbe::Handles();
    std::vector<UniqueEvent> events;
    for (int i = 0; i < 1000; ++i) {
        events.push_back(UniqueEvent::Manual());
        ASSERT_TRUE(events.back().Valid());
    }
    EXPECT_EQ(ResourceProbe::Handles(), before + 1000);
    for (size_t i = 0; i + 1 < events.size(); ++i)
        events[i].Close();
    EXPECT_EQ(ResourceProbe::Handles(), before + 1);
    events.back().Close();
    EXPECT_EQ(ResourceProbe::Handles(), before);
}

} // namespace
