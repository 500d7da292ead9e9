#include "win32/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A worker that waits for nothing but its stop, as the library's workers do in every wait.
struct Waiter {
    HANDLE stop = nullptr;
    std::atomic<bool> started{false};
    std::atomic<bool> stopped{false};
    std::atomic<bool> ended{false};
};

DWORD WINAPI WaitForStop(void* param) {
    Waiter& w = *static_cast<Waiter*>(param);
    w.started = true;
    w.stopped = WaitForSingleObject(w.stop, INFINITE) == WAIT_OBJECT_0;
    w.ended = true;
    return 0;
}

DWORD WINAPI EndAtOnce(void* param) {
    static_cast<Waiter*>(param)->ended = true;
    return 0;
}

bool Signalled(HANDLE event) {
    return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

TEST(WorkerThreadTest, StartHandsTheWorkerAStopEventNotYetSignalled) {
    Waiter w;
    WorkerThread thread;
    ASSERT_TRUE(thread.Start(&WaitForStop, &w, &w.stop));
    ASSERT_NE(w.stop, nullptr);
    EXPECT_FALSE(Signalled(w.stop));
    EXPECT_TRUE(thread.Running());
    thread.Join();
}

// Each way of ending a worker that waits on its stop: it saw the stop and has ended on return.
TEST(WorkerThreadTest, AStopEndsAWorkerThatWaitsOnIt) {
    const struct {
        const char* what;
        void (*end)(WorkerThread&);
    } cases[] = {
        {"Join", [](WorkerThread& t) { t.Join(); }},
        {"Stop, then WaitEnded",
         [](WorkerThread& t) {
             t.Stop();
             t.WaitEnded();
         }},
        {"Start of the next worker",
         [](WorkerThread& t) {
             Waiter next;
             ASSERT_TRUE(t.Start(&EndAtOnce, &next, &next.stop));
             t.WaitEnded();
             EXPECT_TRUE(next.ended);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Waiter w;
        WorkerThread thread;
        ASSERT_TRUE(thread.Start(&WaitForStop, &w, &w.stop));
        c.end(thread);
        EXPECT_TRUE(w.ended);
        EXPECT_TRUE(w.stopped);
        EXPECT_FALSE(thread.Running());
    }
}

TEST(WorkerThreadTest, TheOwnerGoingJoinsTheWorker) {
    Waiter w;
    {
        WorkerThread thread;
        ASSERT_TRUE(thread.Start(&WaitForStop, &w, &w.stop));
    }
    EXPECT_TRUE(w.ended);
    EXPECT_TRUE(w.stopped);
}

TEST(WorkerThreadTest, WaitEndedWaitsForAWorkerThatEndsByItselfWithoutStoppingIt) {
    Waiter w;
    WorkerThread thread;
    ASSERT_TRUE(thread.Start(&EndAtOnce, &w, &w.stop));
    thread.WaitEnded();
    EXPECT_TRUE(w.ended);
    EXPECT_FALSE(thread.Running());
    EXPECT_FALSE(Signalled(w.stop));
}

// One event serves every worker of an owner: stopped for one, it is reset for the next, which
// waits until it is stopped itself; it goes with the owner.
TEST(WorkerThreadTest, TheNextWorkerGetsTheStopEventResetAndTheOwnerReleasesIt) {
    HANDLE stop = nullptr;
    {
        WorkerThread thread;
        Waiter first;
        ASSERT_TRUE(thread.Start(&WaitForStop, &first, &first.stop));
        thread.Join();
        ASSERT_TRUE(first.stopped);
        Waiter next;
        ASSERT_TRUE(thread.Start(&WaitForStop, &next, &next.stop));
        EXPECT_EQ(next.stop, first.stop);
        EXPECT_FALSE(Signalled(next.stop));
        Sleep(50);
        EXPECT_FALSE(next.ended) << "a stop left over from the first worker ended the next";
        thread.Join();
        EXPECT_TRUE(next.stopped);
        stop = next.stop;
        DWORD flags = 0;
        EXPECT_TRUE(GetHandleInformation(stop, &flags));
    }
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(stop, &flags));
}

TEST(WorkerThreadTest, EndingAThreadThatNeverStartedIsHarmless) {
    WorkerThread thread;
    thread.Stop();
    thread.WaitEnded();
    thread.Join();
    EXPECT_FALSE(thread.Running());
}

} // namespace
