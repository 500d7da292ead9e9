/*
 * Runs overlapped reads, writes and connects on a real named pipe and checks how each one ends: at
 * once, after a wait, cancelled or failed. The fixture joins a server end to a raw peer, and what
 * the peer or the stop event does, or leaves undone, decides which outcome the server's call must
 * report. One call object serves several operations in turn within a test, so a cancelled
 * operation that had not really ended would disturb the one after it.
 */
#include "win32/OverlappedCall.h"
#include "RawPipe.h"
#include "win32/UniqueEvent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <vector>

namespace {

using Outcome = OverlappedCall::Outcome;

// Longer than any wait below is allowed to take: a call that ignored its bound or its stop
// would still end the test, as a failure.
constexpr DWORD kLongMs = 10000;
// Serves both as a bound meant to run out and as the delay that lets a call start waiting before a
// helper thread acts.
constexpr DWORD kShortMs = 50;

// A connected pipe: the calls under test run on the server end, the peer writes raw.
class OverlappedCallTest : public ::testing::Test {
  protected:
    // The server end comes first because the peer can open the name only once a pipe of that name
    // exists.
    void SetUp() override {
        pipe = RawPipe::CreateServer(name.path);
        ASSERT_TRUE(pipe.Valid());
        peer = RawPipe::Open(name.path);
        ASSERT_TRUE(peer.Valid());
        ASSERT_TRUE(event.Valid());
        ASSERT_TRUE(stop.Valid());
    }

    // A read of buffer that nothing will ever complete, ended by bound or stop.
    Outcome ReadNothing(DWORD timeoutMs, HANDLE stopEvent) {
        return call.Read(pipe.Handle(), buffer, sizeof buffer, timeoutMs, stopEvent);
    }

    // After a cancelled read the buffer is the caller's again: what the peer writes next goes to
    // the next read, and the old buffer stays as it was.
    void ExpectBufferFreed() {
        // 0xAB is none of the bytes sent, so a cancelled read that still wrote into buffer would
        // show in the loop at the end.
        std::memset(buffer, 0xAB, sizeof buffer);
        const uint8_t sent[4] = {1, 2, 3, 4};
        ASSERT_TRUE(peer.Write(sent, sizeof sent));
        uint8_t next[sizeof buffer] = {};
        // The four bytes are in the pipe before this read starts, so it must find them at once.
        // Had the cancelled read still been pending, it would have taken them, and this read would
        // wait instead.
        ASSERT_EQ(call.Read(pipe.Handle(), next, sizeof next, kLongMs), Outcome::kAtOnce);
        EXPECT_EQ(call.Transferred(), sizeof sent);
        EXPECT_EQ(std::memcmp(next, sent, sizeof sent), 0);
        for (uint8_t b : buffer)
            ASSERT_EQ(b, 0xAB);
    }

    TestPipeName name;
    RawPipe pipe;
    RawPipe peer;
    UniqueEvent event = UniqueEvent::Manual();
    UniqueEvent stop = UniqueEvent::Manual();
    // Must stay declared after event: members are built in declaration order and destroyed in
    // reverse, so the handle exists before call takes it and outlives call.
    OverlappedCall call{event.Get()};
    uint8_t buffer[16] = {};
};

TEST_F(OverlappedCallTest, AReadOfWhatIsThereFinishesAtOnce) {
    const uint8_t sent[5] = {9, 8, 7, 6, 5};
    ASSERT_TRUE(peer.Write(sent, sizeof sent));
    // Asks for 16 bytes and gets the 5 that are there: a read does not wait for its buffer to
    // fill.
    EXPECT_EQ(call.Read(pipe.Handle(), buffer, sizeof buffer, kLongMs), Outcome::kAtOnce);
    EXPECT_EQ(call.Transferred(), sizeof sent);
    EXPECT_EQ(std::memcmp(buffer, sent, sizeof sent), 0);
}

TEST_F(OverlappedCallTest, AReadThatArrivesWhileWaitedForCompletes) {
    const uint8_t sent[3] = {1, 2, 3};
    auto writer = std::async(std::launch::async, [&] {
        Sleep(kShortMs);
        return peer.Write(sent, sizeof sent);
    });
    // Here the read does get data: the writer sends three bytes after about 50 ms, well inside the
    // 10000 ms bound, and stop is never set.
    EXPECT_EQ(ReadNothing(kLongMs, stop.Get()), Outcome::kCompleted);
    EXPECT_TRUE(writer.get());
    EXPECT_EQ(call.Transferred(), sizeof sent);
}

// Either way the call is cancelled and has ended before it returns, its buffer free again.
TEST_F(OverlappedCallTest, TheBoundOrTheStopCancelsAndWaitsTheCallOut) {
    const struct {
        const char* what;
        DWORD timeoutMs;
        bool stopped;
    } cases[] = {
        {"the bound comes first", kShortMs, false},
        {"the stop comes first, no bound", INFINITE, true},
        {"the stop comes first, a long bound", kLongMs, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The stop set in the second case would otherwise still be signalled in the third and end
        // that read before its stopper acts.
        stop.Reset();
        auto stopper = std::async(std::launch::async, [&] {
            if (c.stopped) {
                Sleep(kShortMs);
                stop.Set();
            }
        });
        const ULONGLONG start = GetTickCount64();
        EXPECT_EQ(ReadNothing(c.timeoutMs, stop.Get()), Outcome::kCancelled);
        // The outcome alone cannot tell a stop from a bound. In the third case a call deaf to the
        // stop would also report kCancelled, but only after 10000 ms, and this line catches it.
        EXPECT_LT(GetTickCount64() - start, kLongMs);
        stopper.get();
        EXPECT_FALSE(OverlappedCall::Finished(Outcome::kCancelled));
        ExpectBufferFreed();
    }
}

TEST_F(OverlappedCallTest, AStopSignalledBeforeTheCallEndsItAtOnce) {
    stop.Set();
    // With no bound and a silent peer only the stop can end this read; a call that missed an event
    // already set would hang here.
    EXPECT_EQ(ReadNothing(INFINITE, stop.Get()), Outcome::kCancelled);
    ExpectBufferFreed();
}

TEST_F(OverlappedCallTest, ABrokenPipeFails) {
    // With the other end gone there is nothing to wait for, so both calls must report an error of
    // the pipe, not a cancellation, although a long bound is given.
    peer.Close();
    EXPECT_EQ(ReadNothing(kLongMs, stop.Get()), Outcome::kFailed);
    EXPECT_EQ(call.Write(pipe.Handle(), buffer, sizeof buffer, kLongMs), Outcome::kFailed);
}

TEST_F(OverlappedCallTest, AWriteFinishesAndCountsItsBytes) {
    const uint8_t sent[7] = {1, 2, 3, 4, 5, 6, 7};
    // Whether the system takes the bytes at once or a little later is left open, so the test asks
    // for Finished and not for one outcome.
    EXPECT_TRUE(OverlappedCall::Finished(call.Write(pipe.Handle(), sent, sizeof sent, kLongMs)));
    EXPECT_EQ(call.Transferred(), sizeof sent);
}

TEST(OverlappedCallConnectTest, AClientThatOpenedFirstCountsAsConnectedAtOnce) {
    const TestPipeName name;
    const RawPipe server = RawPipe::CreateServer(name.path);
    ASSERT_TRUE(server.Valid());
    const RawPipe client = RawPipe::Open(name.path);
    ASSERT_TRUE(client.Valid());
    const UniqueEvent event = UniqueEvent::Manual();
    OverlappedCall call(event.Get());
    // ConnectNamedPipe reports a client that opened before it as the error ERROR_PIPE_CONNECTED,
    // although the pipe is ready for use; it must not come out as kFailed.
    EXPECT_EQ(call.Connect(server.Handle(), kLongMs), Outcome::kAtOnce);
}

TEST(OverlappedCallConnectTest, NoClientWithinTheBoundIsCancelledAndThePipeServesTheNext) {
    const TestPipeName name;
    const RawPipe server = RawPipe::CreateServer(name.path);
    ASSERT_TRUE(server.Valid());
    const UniqueEvent event = UniqueEvent::Manual();
    OverlappedCall call(event.Get());
    // Cancelling withdraws the connect but leaves the pipe itself open, so the client below can
    // still open it and the same call object can connect again.
    EXPECT_EQ(call.Connect(server.Handle(), kShortMs), Outcome::kCancelled);
    const RawPipe client = RawPipe::Open(name.path);
    ASSERT_TRUE(client.Valid());
    EXPECT_EQ(call.Connect(server.Handle(), kLongMs), Outcome::kAtOnce);
}

TEST(OverlappedCallOutcomeTest, FinishedHoldsForTheOutcomesWithoutAnError) {
    // No pipe test above expects kLate, so this table is what pins it as finished.
    const struct {
        Outcome outcome;
        bool finished;
    } cases[] = {{Outcome::kAtOnce, true},
                 {Outcome::kCompleted, true},
                 {Outcome::kLate, true},
                 {Outcome::kFailed, false},
                 {Outcome::kCancelled, false}};
    for (const auto& c : cases)
        EXPECT_EQ(OverlappedCall::Finished(c.outcome), c.finished) << int(c.outcome);
}

} // namespace
