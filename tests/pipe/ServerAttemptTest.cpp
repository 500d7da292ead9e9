// Connection attempts of server controllers: each attempt works on the pipe that its CreatePipe
// made, however many run in one process, and one controller listens again after a connection.
#include "pipe/CPipeServer.h"
#include "transport/ChannelSettings.h"
#include "MessagePump.h"
#include "RawPipe.h"
#include "ServerUnderTest.h"
#include "WindowRefusal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Limit for each wait on something that should happen; a wait that reaches it fails the assertion
// around it.
constexpr unsigned kWaitMs = 10000;

// A raw client that opened path and sent the greeting; invalid when the pipe did not open.
RawPipe GreetingClient(const std::string& path) {
    // Valid() is tested before the write, so nothing is written to a pipe that did not open. A
    // greeting that cannot be written closes the client too, so callers need to check only
    // Valid().
    RawPipe client = RawPipe::Open(path);
    if (client.Valid() && !client.WriteFrame(GreetingBytes()))
        client.Close();
    return client;
}

// One message each way between a server and its client, told apart by seed.
void ExpectExchange(ServerUnderTest& s, RawPipe& client, uint8_t seed) {
    // The messages differ in length as well as seed, so a side that got its own message back would
    // fail. With seed 1 the client sends 300 bytes from seed 1 and the server 200 bytes from seed
    // 2.
    const Bytes up = PatternBytes(300, seed);
    const Bytes down = PatternBytes(200, uint8_t(seed + 1));
    // The recorder keeps earlier messages, so the wait needs a count that grows. On a second
    // exchange before is 1 and the wait ends at 2; a test for a non-empty list would end at once
    // with the old message.
    const size_t before = s.events.received.size();
    // A failed ASSERT leaves only this helper, not the test that called it, which goes on with its
    // next statement.
    ASSERT_TRUE(client.WriteFrame(up));
    ASSERT_TRUE(PumpUntil([&] { return s.events.received.size() > before; }, kWaitMs));
    EXPECT_EQ(s.events.received.back(), up);
    ASSERT_EQ(s.server.SendData(int32_t(down.size()), down.data()), 1);
    Bytes got;
    ASSERT_TRUE(client.ReadFrame(&got));
    EXPECT_EQ(got, down);
}

// A greeting client on path is the server's first connection, and messages cross both ways.
void ExpectServedOn(ServerUnderTest& s, const std::string& path, uint8_t seed) {
    RawPipe client = GreetingClient(path);
    ASSERT_TRUE(client.Valid());
    // This wait ends when Outcomes() is above 0, so the helper suits only a server with no earlier
    // outcome; an older one would end the wait before this client is reported.
    ASSERT_TRUE(s.PumpUntilOutcome(kWaitMs));
    EXPECT_EQ(s.events.connected, 1);
    EXPECT_TRUE(s.events.failed.empty());
    ExpectExchange(s, client, seed);
}

// The slot g_hServerPipe is one per process, so after three CreatePipe calls it cannot name all
// three pipes. Each WaitConnect must still find the pipe of its own controller.
TEST(ServerAttemptTest, ServersPreparedTogetherAreEachServedByTheirOwnClient) {
    constexpr int kServers = 3;
    ServerUnderTest s[kServers];
    const TestPipeName names[kServers];
    for (int i = 0; i < kServers; ++i)
        ASSERT_EQ(s[i].server.CreatePipe(names[i].path.c_str()), ProcMsgOk);
    for (int i = 0; i < kServers; ++i)
        ASSERT_EQ(s[i].server.WaitConnect(), 1);
    RawPipe clients[kServers];
    // Clients arrive in the order 2, 1, 0, the reverse of the waits, so pairing by arrival would
    // give servers 0 and 2 the wrong client.
    for (int i = kServers - 1; i >= 0; --i) {
        clients[i] = GreetingClient(names[i].path);
        ASSERT_TRUE(clients[i].Valid()) << i;
    }
    // Pumping for one server may also dispatch the outcomes of the others; their waits then end at
    // once.
    for (int i = 0; i < kServers; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(s[i].PumpUntilOutcome(kWaitMs));
        EXPECT_EQ(s[i].events.connected, 1);
        EXPECT_TRUE(s[i].events.failed.empty());
    }
    for (int i = 0; i < kServers; ++i) {
        SCOPED_TRACE(i);
        // The seeds are 0 and 1, 10 and 11, 20 and 21, so no two messages in the test are made
        // from the same seed.
        ExpectExchange(s[i], clients[i], uint8_t(10 * i));
    }
    // Counted after all the exchanges, because a message that went astray could reach a server
    // whose own exchange was already checked.
    for (int i = 0; i < kServers; ++i)
        EXPECT_EQ(s[i].events.received.size(), 1u) << "nothing crossed to server " << i;
}

TEST(ServerAttemptTest, ASecondListenOnOneControllerWaitsOnTheNewPipeAndClosesTheFirst) {
    ServerUnderTest s;
    const TestPipeName first, second;
    ASSERT_TRUE(s.Listen(first.path));
    // Gives the first attempt time to be waiting on its pipe, so the second Listen replaces a
    // running attempt.
    PumpFor(50);
    ASSERT_TRUE(s.Listen(second.path));
    EXPECT_FALSE(RawPipe::Open(first.path).Valid()) << "the first attempt's pipe is closed";
    // This also requires an empty failed list: the replaced attempt must end without a report.
    ExpectServedOn(s, second.path, 1);
}

TEST(ServerAttemptTest, TearingDownAPendingServerLeavesAnotherServersPipeAlone) {
    const TestPipeName pendingName, nextName;
    // Held by pointer so that its destruction can be placed between the other server's CreatePipe
    // and WaitConnect.
    auto pending = std::make_unique<ServerUnderTest>();
    ASSERT_TRUE(pending->Listen(pendingName.path));
    ServerUnderTest next;
    // The slot now names this pipe, while pending already waits on its own. A teardown that closed
    // whatever the slot names would take the wrong pipe.
    ASSERT_EQ(next.server.CreatePipe(nextName.path.c_str()), ProcMsgOk);
    pending.reset(); // as its release is carried out
    EXPECT_NE(g_hServerPipe, INVALID_HANDLE_VALUE) << "the slot still names the other pipe";
    ASSERT_EQ(next.server.WaitConnect(), 1);
    ExpectServedOn(next, nextName.path, 2);
}

// How the first connection ended before the controller listened again.
enum class Ended { kClosePipe, kPeerLeft, kNot };

// The parameter says what became of the first connection; the second attempt must go the same way
// in all three cases.
class ServerListenAgainTest : public ::testing::TestWithParam<Ended> {};

TEST_P(ServerListenAgainTest, TheNewConnectionIsReportedAndCarriesMessagesBothWays) {
    ServerUnderTest s;
    const TestPipeName firstName, secondName;
    ASSERT_TRUE(s.Listen(firstName.path));
    RawPipe first = GreetingClient(firstName.path);
    ASSERT_TRUE(s.PumpUntilOutcome(kWaitMs));
    ASSERT_EQ(s.events.connected, 1);
    if (GetParam() == Ended::kClosePipe)
        s.server.ClosePipe();
    // A peer's leaving is reported, but the controller still counts as connected until ClosePipe,
    // so here it listens again in that state.
    if (GetParam() == Ended::kPeerLeft)
        first.Close();
    // With kNot there is no disconnection to wait for yet: the first connection ends only when the
    // second one arrives.
    if (GetParam() != Ended::kNot) {
        ASSERT_TRUE(PumpUntil([&] { return s.events.disconnected == 1; }, kWaitMs));
    }

    ASSERT_TRUE(s.Listen(secondName.path));
    RawPipe second = GreetingClient(secondName.path);
    ASSERT_TRUE(second.Valid());
    // Outcomes() adds successes and failures over both attempts, so a failed second attempt also
    // ends the wait and shows up in the checks below.
    ASSERT_TRUE(PumpUntil([&] { return s.events.Outcomes() == 2; }, kWaitMs));
    EXPECT_EQ(s.events.connected, 2);
    EXPECT_TRUE(s.events.failed.empty());
    EXPECT_EQ(s.server.IsConnected(), 1);
    ExpectExchange(s, second, 3);
    if (GetParam() == Ended::kNot) {
        EXPECT_TRUE(PumpUntil([&] { return first.PeerGone(); }, kWaitMs))
            << "the earlier connection was closed, not overwritten";
    }
    // Leaves time for a late or repeated report to be dispatched before the whole order is
    // compared.
    PumpFor(100);
    // The first connection's end is reported once, however it ended, and before the second
    // connection's OnConnected; nothing is reported of the new connection.
    EXPECT_EQ(s.events.order,
              (std::vector<std::string>{"connected", "disconnected", "connected", "receive 300"}));
}

// Supplies the last part of the test's name. The switch has no default, so a compiler can warn of
// an enumerator left out, and the return after it covers kNot.
std::string EndedName(const ::testing::TestParamInfo<Ended>& info) {
    switch (info.param) {
    case Ended::kClosePipe:
        return "ClosePipe";
    case Ended::kPeerLeft:
        return "PeerLeft";
    case Ended::kNot:
        break;
    }
    return "StillConnected";
}

INSTANTIATE_TEST_SUITE_P(AfterTheFirst, ServerListenAgainTest,
                         ::testing::Values(Ended::kClosePipe, Ended::kPeerLeft, Ended::kNot),
                         EndedName);

TEST(ServerAttemptTest, AConnectionWhoseAttemptRanThroughClosePipeIsLiveUntilTheNextArrives) {
    ServerUnderTest s;
    const TestPipeName firstName, secondName;
    ASSERT_TRUE(s.Listen(firstName.path));
    RawPipe first = GreetingClient(firstName.path);
    // The client has greeted, but no messages have been pumped since Listen, so the connection has
    // not been reported when ClosePipe is called.
    ASSERT_TRUE(first.Valid());
    s.server.ClosePipe(); // no connection yet: nothing to close, the attempt goes on
    ASSERT_TRUE(s.PumpUntilOutcome(kWaitMs));
    ASSERT_EQ(s.events.connected, 1);
    ASSERT_EQ(s.server.IsConnected(), 1);
    ExpectExchange(s, first, 7);

    ASSERT_TRUE(s.Listen(secondName.path));
    EXPECT_EQ(s.server.IsConnected(), 1) << "a new attempt leaves the live connection alone";
    // The three exchanges use seeds 7 and 8, 9 and 10, then 5 and 6, so a leftover message from
    // one cannot pass for a message of another.
    ExpectExchange(s, first, 9);
    RawPipe second = GreetingClient(secondName.path);
    ASSERT_TRUE(second.Valid());
    ASSERT_TRUE(PumpUntil([&] { return s.events.Outcomes() == 2; }, kWaitMs));
    EXPECT_EQ(s.events.connected, 2);
    EXPECT_EQ(s.events.disconnected, 1) << "the first connection went when the second came";
    EXPECT_TRUE(PumpUntil([&] { return first.PeerGone(); }, kWaitMs));
    ExpectExchange(s, second, 5);
}

// How the next attempt fails while the server holds a live connection.
enum class NextFails { kRefusedGreeting, kClientLeft, kNoPipe };

class ServerFailedNextAttemptTest : public ::testing::TestWithParam<NextFails> {};

// A failed attempt reports OnConnectFailed and touches nothing else: the connection the server
// holds stays live and unreported, both ways.
TEST_P(ServerFailedNextAttemptTest, TheLiveConnectionStaysAndHearsNothing) {
    ServerUnderTest s;
    const TestPipeName firstName, nextName;
    ASSERT_TRUE(s.Listen(firstName.path));
    RawPipe first = GreetingClient(firstName.path);
    ASSERT_TRUE(s.PumpUntilOutcome(kWaitMs));
    ASSERT_EQ(s.events.connected, 1);

    // Declared outside the branches so that the client that sent the wrong greeting stays open to
    // the end; closing it early would blur that case with kClientLeft.
    RawPipe next;
    if (GetParam() == NextFails::kNoPipe) {
        // WaitConnect returns 1 even with no pipe to wait on; the failure arrives later as an
        // event, like the other two.
        ASSERT_EQ(s.server.WaitConnect(), 1); // the pipe went to the first attempt
    } else {
        ASSERT_TRUE(s.Listen(nextName.path));
        next = RawPipe::Open(nextName.path);
        ASSERT_TRUE(next.Valid());
        if (GetParam() == NextFails::kRefusedGreeting)
            ASSERT_TRUE(next.WriteFrame(PatternBytes(12)));
        else
            next.Close();
    }
    ASSERT_TRUE(PumpUntil([&] { return s.events.Outcomes() == 2; }, kWaitMs));
    // Comparing the whole list proves both the code and that the failure was reported exactly
    // once.
    EXPECT_EQ(s.events.failed, std::vector<int32_t>{ProcMsgConnectFailed});
    EXPECT_EQ(s.server.IsConnected(), 1);
    ExpectExchange(s, first, 11);
    // An unwanted disconnection would come through the message loop, so it gets time to arrive
    // before the count is checked for 0.
    PumpFor(100);
    EXPECT_EQ(s.events.disconnected, 0);
    EXPECT_FALSE(first.PeerGone());
}

// kNoPipe leaves the switch and gets the name after it, so each path returns a name.
std::string NextFailsName(const ::testing::TestParamInfo<NextFails>& info) {
    switch (info.param) {
    case NextFails::kRefusedGreeting:
        return "RefusedGreeting";
    case NextFails::kClientLeft:
        return "ClientLeftBeforeTheGreeting";
    case NextFails::kNoPipe:
        break;
    }
    return "WaitConnectWithoutANewPipe";
}

INSTANTIATE_TEST_SUITE_P(WhileConnected, ServerFailedNextAttemptTest,
                         ::testing::Values(NextFails::kRefusedGreeting, NextFails::kClientLeft,
                                           NextFails::kNoPipe),
                         NextFailsName);

TEST(ServerAttemptTest, APipeThatNoWaitConnectTookGoesWithItsServer) {
    const TestPipeName name;
    auto s = std::make_unique<ServerUnderTest>();
    ASSERT_EQ(s->server.CreatePipe(name.path.c_str()), ProcMsgOk);
    // A client can open the pipe as soon as CreatePipe has made it; no WaitConnect is needed for
    // that.
    RawPipe client = RawPipe::Open(name.path);
    ASSERT_TRUE(client.Valid());
    s.reset(); // as its release is carried out
    EXPECT_TRUE(PumpUntil([&] { return client.PeerGone(); }, kWaitMs)) << "nobody serves it";
    // The slot named this server's own pipe, so the teardown must empty it as well as close the
    // pipe.
    EXPECT_EQ(g_hServerPipe, INVALID_HANDLE_VALUE);
}

// Listens again on path from inside the first OnConnectFailed, as a host that retries does.
class RetryingHandler : public ServerHandler {
  public:
    // Only a reference to the server is kept, so the server must outlive the handler; the path is
    // copied.
    RetryingHandler(CPipeServer& server, std::string path) : server_(server), path_(path) {}
    void OnConnectFailed(int32_t code) override {
        // The base records the code first, which makes failed.size() 1 during the first failure. A
        // second failure makes it 2 and starts no further attempt, so retries cannot go on
        // forever.
        ServerHandler::OnConnectFailed(code);
        if (failed.size() == 1)
            retried = server_.CreatePipe(path_.c_str()) == ProcMsgOk && server_.WaitConnect() == 1;
    }
    bool retried = false;

  private:
    CPipeServer& server_;
    std::string path_;
};

TEST(ServerAttemptTest, AnAttemptStartedFromOnConnectFailedIsNotEndedAfterTheCallback) {
    const TestPipeName failing, retry;
    // The first round fails for want of a pipe, the second because 12 pattern bytes are not the
    // greeting. Both use the same retry path.
    for (bool refusedGreeting : {false, true}) {
        SCOPED_TRACE(refusedGreeting);
        CPipeServer server;
        RetryingHandler events(server, retry.path);
        server.Init();
        server.SetEventHandler(&events);
        RawPipe refused;
        if (refusedGreeting) {
            ASSERT_EQ(server.CreatePipe(failing.path.c_str()), ProcMsgOk);
            refused = RawPipe::Open(failing.path);
            ASSERT_TRUE(refused.WriteFrame(PatternBytes(12)));
        }
        ASSERT_EQ(server.WaitConnect(), 1); // fails at once without a pipe
        ASSERT_TRUE(PumpUntil([&] { return !events.failed.empty(); }, kWaitMs));
        ASSERT_TRUE(events.retried);
        RawPipe client = GreetingClient(retry.path);
        ASSERT_TRUE(client.Valid()) << "the retry's pipe is still there";
        ASSERT_TRUE(PumpUntil([&] { return events.Outcomes() == 2; }, kWaitMs));
        EXPECT_EQ(events.connected, 1);
        EXPECT_EQ(events.failed, std::vector<int32_t>{ProcMsgConnectFailed});
        EXPECT_EQ(server.IsConnected(), 1);
        // events is declared after server and so destroyed before it; the handler is detached
        // while both still exist.
        server.ClearEventHandler();
        server.Uninit();
    }
}

TEST(ServerWindowRefusalTest, WithoutItsWindowWaitConnectIs0AndStartsNothing) {
    ServerUnderTest s;
    const TestPipeName name;
    ASSERT_EQ(s.server.CreatePipe(name.path.c_str()), ProcMsgOk);
    {
        // The block limits the refusal to this one WaitConnect, so the later call can make its
        // window.
        const WindowRefusal refuse("VexlorProcPipeServer");
        ASSERT_TRUE(refuse.Active());
        EXPECT_EQ(s.server.WaitConnect(), 0);
        EXPECT_EQ(refuse.Refused(), 1);
    }
    PumpFor(200);
    EXPECT_EQ(s.events.Outcomes(), 0);
    // The pipe is kept: a later WaitConnect serves it.
    ASSERT_EQ(s.server.WaitConnect(), 1);
    ExpectServedOn(s, name.path, 4);
}

TEST(ServerWindowRefusalTest, WithoutADeliveryWindowTheConnectionFailsWith11) {
    ServerUnderTest s;
    const TestPipeName name;
    // Listening comes before the refusal, so the attempt itself starts normally and only the
    // window made for delivery is refused.
    ASSERT_TRUE(s.Listen(name.path));
    RawPipe client = GreetingClient(name.path);
    ASSERT_TRUE(client.Valid());
    {
        const WindowRefusal refuse("VexlorProcPipeGameReceive");
        ASSERT_TRUE(refuse.Active());
        // Pumped inside the block, since the refusal has to be in force while the outcome is
        // handled.
        ASSERT_TRUE(s.PumpUntilOutcome(kWaitMs));
        EXPECT_EQ(refuse.Refused(), 1);
    }
    EXPECT_EQ(s.events.failed, std::vector<int32_t>{ProcMsgTransportMissing});
    EXPECT_EQ(s.events.connected, 0);
    EXPECT_EQ(s.server.IsConnected(), 0);
    EXPECT_TRUE(PumpUntil([&] { return client.PeerGone(); }, kWaitMs));
}

} // namespace
