/*
 * Checks that EndSignal shows a request both by a flag and by an event. Set works before Prepare,
 * but then reaches the flag alone; Prepare makes the event once and clears both for the next use.
 */
#include "win32/EndSignal.h"
#include "win32/UniqueHandle.h"

#include <gtest/gtest.h>

namespace {

// A timeout of 0 asks for the state without blocking.
bool Signalled(HANDLE event) {
    return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

TEST(EndSignalTest, ShowsARequestByItsFlagAndItsEventUntilPreparedAgain) {
    EndSignal signal;
    EXPECT_EQ(signal.Event(), nullptr);
    EXPECT_FALSE(signal.IsSet());
    signal.Set(); // before any event: only the flag
    EXPECT_TRUE(signal.IsSet());

    ASSERT_TRUE(signal.Prepare());
    const HANDLE event = signal.Event();
    ASSERT_NE(event, nullptr);
    EXPECT_FALSE(signal.IsSet());
    EXPECT_FALSE(Signalled(event));

    signal.Set();
    EXPECT_TRUE(signal.IsSet());
    EXPECT_TRUE(Signalled(event));

    ASSERT_TRUE(signal.Prepare());
    EXPECT_EQ(signal.Event(), event); // kept, not made again
    EXPECT_FALSE(signal.IsSet());
    EXPECT_FALSE(Signalled(event));
}

DWORD WINAPI SetFromAnotherThread(void* param) {
    static_cast<EndSignal*>(param)->Set();
    return 0;
}

TEST(EndSignalTest, ASetOnAnotherThreadEndsAWaitOnTheEvent) {
    EndSignal signal;
    ASSERT_TRUE(signal.Prepare());
    const UniqueHandle thread(CreateThread(nullptr, 0, &SetFromAnotherThread, &signal, 0, nullptr));
    ASSERT_TRUE(thread.Valid());
    // The bounded wait turns a lost signal into a failed test instead of a hang.
    EXPECT_EQ(WaitForSingleObject(signal.Event(), 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(signal.IsSet());
    // The thread works on the local signal, and closing its handle does not end it, so it must
    // finish before signal is destroyed.
    WaitForSingleObject(thread.Get(), INFINITE);
}

} // namespace
