/*
 * Tests the client controller against a raw pipe end that the test reads and writes itself, so
 * that the greeting, the frames and the closing of the handle can be seen directly. Connect
 * reports its outcome to the handler before it returns, whereas received messages and the end of a
 * connection normally wait for the message loop, so tests pump before they look for those.
 * Failures are checked at two levels: the code given to the handler, and the finer LastCause.
 * Several tests force a failure at one exact point, such as a refused window or a server end
 * dropped during the check.
 */
#include "pipe/CPipeClient.h"
#include "transport/ChannelSettings.h"
#include "transport/PipePath.h"
#include "FullQueue.h"
#include "MessagePump.h"
#include "RawPipe.h"
#include "ResourceProbe.h"
#include "RecordingHandler.h"
#include "WindowRefusal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using ClientHandler = RecordingHandler<CClientProcMsgControllerEventHandler>;

constexpr unsigned kWaitMs = 10000;

// A client controller against a raw server end of the test's own name.
class ClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        client.Init();
        client.SetEventHandler(&events);
    }
    void TearDown() override {
        client.ClearEventHandler();
        client.Uninit();
    }
    // The raw end must exist before Connect, which otherwise fails with no such pipe. It takes the
    // full path, while the client takes the short name and builds the path from it. No pump is
    // needed before looking at the connected count.
    void ConnectToRawServer() {
        server = RawPipe::CreateServer(name.path);
        ASSERT_TRUE(server.Valid());
        ASSERT_EQ(client.Connect(name.shortName.c_str()), 1);
        ASSERT_EQ(events.connected, 1);
    }

    const TestPipeName name;
    // The handler is declared before the client and so is destroyed after it.
    ClientHandler events;
    RawPipe server;
    CPipeClient client;
};

TEST_F(ClientTest, ANewClientIsNotConnectedAndSendsNothing) {
    const uint8_t byte = 1;
    EXPECT_EQ(client.IsConnected(), 0);
    EXPECT_EQ(client.SendData(1, &byte), 0);
}

TEST_F(ClientTest, FailuresAreReportedBeforeConnectReturns) {
    EXPECT_EQ(client.Connect(nullptr), 0);
    EXPECT_EQ(events.failed, std::vector<int32_t>{2});
    // Cleared so that the next comparison sees the second failure alone.
    events.failed.clear();
    EXPECT_EQ(client.Connect(name.shortName.c_str()), 0); // no such pipe
    EXPECT_EQ(events.failed, std::vector<int32_t>{ProcMsgNoSuchPipe});
    EXPECT_EQ(client.LastCause(), ProcMsgNoSuchPipe);
    EXPECT_EQ(events.connected, 0);
    EXPECT_EQ(client.IsConnected(), 0);
    const uint8_t byte = 1;
    EXPECT_EQ(client.SendData(1, &byte), 0);
    // A refused send replaces the cause left by the failed connect.
    EXPECT_EQ(client.LastCause(), ProcMsgNotConnected);
    EXPECT_EQ(client.PeerProcessId(), 0u);
}

TEST_F(ClientTest, WithoutADeliveryWindowConnectFailsWith11AndLetsThePipeGo) {
    server = RawPipe::CreateServer(name.path);
    ASSERT_TRUE(server.Valid());
    {
        // The refusal lasts only for this block, so it covers the Connect call and nothing after
        // it. The count of 1 shows that the client tried for the window once and that the failure
        // came from there.
        const WindowRefusal refuse("VexlorProcPipeGameReceive");
        ASSERT_TRUE(refuse.Active());
        EXPECT_EQ(client.Connect(name.shortName.c_str()), 0);
        EXPECT_EQ(refuse.Refused(), 1);
    }
    EXPECT_EQ(events.failed, std::vector<int32_t>{ProcMsgTransportMissing});
    EXPECT_EQ(events.connected, 0);
    EXPECT_EQ(client.IsConnected(), 0);
    EXPECT_TRUE(PumpUntil([&] { return server.PeerGone(); }, kWaitMs)) << "and sent no greeting";
}

TEST_F(ClientTest, ConnectGreetsFirstAndReportsBeforeItReturns) {
    ConnectToRawServer();
    EXPECT_EQ(client.IsConnected(), 1);
    Bytes first;
    ASSERT_TRUE(server.ReadFrame(&first));
    EXPECT_EQ(first, GreetingBytes());
}

TEST_F(ClientTest, MessagesTravelBothWays) {
    ConnectToRawServer();
    Bytes first;
    // The greeting is the first frame in the pipe; unless it is read here, the next read would
    // return it in place of the message.
    ASSERT_TRUE(server.ReadFrame(&first));
    const Bytes out = PatternBytes(300);
    ASSERT_EQ(client.SendData(int32_t(out.size()), out.data()), 1);
    Bytes got;
    ASSERT_TRUE(server.ReadFrame(&got));
    EXPECT_EQ(got, out);
    ASSERT_TRUE(server.WriteFrame(PatternBytes(40, 5)));
    ASSERT_TRUE(PumpUntil([&] { return !events.received.empty(); }, kWaitMs));
    EXPECT_EQ(events.received[0], PatternBytes(40, 5));
}

TEST_F(ClientTest, AServerOfAnotherUserHearsNothing) {
    server = RawPipe::CreateServer(name.path);
    // A check that returns false stands for a server of another user, so the test needs no second
    // account.
    client.SetServerCheck([](HANDLE) { return false; });
    EXPECT_EQ(client.Connect(name.shortName.c_str()), 0);
    // The handler gets the general open failure; only LastCause tells that the server check was
    // the reason.
    EXPECT_EQ(events.failed, std::vector<int32_t>{ProcMsgOpenPipeFailed});
    EXPECT_EQ(client.LastCause(), ProcMsgServerOtherUser);
    EXPECT_EQ(events.connected, 0);
    EXPECT_EQ(client.IsConnected(), 0);
    EXPECT_TRUE(PumpUntil([&] { return server.PeerGone(); }, kWaitMs)) << "the handle was closed";
    Bytes written;
    EXPECT_FALSE(server.ReadFrame(&written)) << "no greeting reached the server";
}

TEST_F(ClientTest, TheServerCheckAcceptsAServerOfOurOwnUser) {
    server = RawPipe::CreateServer(name.path);
    // Both ends belong to this process, so the user behind the server is certainly our own.
    RawPipe opened = RawPipe::Open(name.path);
    ASSERT_TRUE(opened.Valid());
    EXPECT_TRUE(CPipeClient::ServerRunsAsOurUser(opened.Handle()));
}

TEST_F(ClientTest, APipeHeldByAnotherClientIsGivenUpWithinTheBound) {
    server = RawPipe::CreateServer(name.path);
    // The holder occupies the raw server's pipe, so the client finds the name but no free end. It
    // reports the same code as for a missing pipe, and LastCause tells the two apart.
    RawPipe holder = RawPipe::Open(name.path);
    ASSERT_TRUE(holder.Valid());
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(client.Connect(name.shortName.c_str()), 0);
    // The extra 1000 ms leave room for scheduling on top of the client's own waiting limit.
    EXPECT_LT(GetTickCount64() - start, kClientBusyWaitMs + 1000u);
    EXPECT_EQ(events.failed, std::vector<int32_t>{ProcMsgNoSuchPipe});
    EXPECT_EQ(client.LastCause(), ProcMsgPipeBusy);
}

TEST_F(ClientTest, ClosePipeDisconnectsAtOnceAndReportsFromTheMessageLoop) {
    ConnectToRawServer();
    client.ClosePipe();
    EXPECT_EQ(client.IsConnected(), 0);
    // Still 0 because nothing has been pumped: ClosePipe changes the state at once but does not
    // call the handler itself.
    EXPECT_EQ(events.disconnected, 0);
    ASSERT_TRUE(PumpUntil([&] { return events.disconnected > 0; }, kWaitMs));
    // A second close must add no second report; the pump after it gives a stray one time to
    // arrive.
    client.ClosePipe();
    PumpFor(100);
    EXPECT_EQ(events.disconnected, 1);
    const uint8_t byte = 1;
    EXPECT_EQ(client.SendData(1, &byte), 0);
}

// Every post fails while the host closes, and the end still reaches it once, from its loop.
TEST_F(ClientTest, ClosePipeWhileTheQueueIsFullStillReportsTheEndOnce) {
    ConnectToRawServer();
    {
        // The queue is full only inside this block. Pumping starts after it, when messages can be
        // posted again.
        const FullQueue full(1 << 30);
        client.ClosePipe();
    }
    ASSERT_TRUE(PumpUntil([&] { return events.disconnected > 0; }, kWaitMs));
    PumpFor(100);
    EXPECT_EQ(events.disconnected, 1);
    EXPECT_EQ(client.IsConnected(), 0);
}

TEST_F(ClientTest, UninitAfterClosePipeClosesNothingTwice) {
    {
        // The process's first connection costs handles of Wine's own, once, and the controller's
        // first makes what it keeps for every later one.
        const TestPipeName other;
        RawPipe first = RawPipe::CreateServer(other.path);
        ASSERT_EQ(client.Connect(other.shortName.c_str()), 1);
        client.Uninit();
    }
    // The raw server is made before the count, so its handle is in both numbers and only what the
    // client opens can make a difference.
    server = RawPipe::CreateServer(name.path);
    const DWORD before = ResourceProbe::Handles();
    ASSERT_EQ(client.Connect(name.shortName.c_str()), 1);
    client.ClosePipe();
    client.Uninit();
    // The repeated call finds everything already released, and TearDown makes yet another. Closing
    // a handle twice could hit an unrelated one that had been given the same value.
    client.Uninit();
    EXPECT_EQ(ResourceProbe::Handles(), before);
}

TEST_F(ClientTest, ALongShortNameIsCutToThePathBuffer) {
    const std::string longName = name.shortName + std::string(150, 'n');
    std::string path = "\\\\.\\PIPE\\VEXLOR" + longName;
    // One place of the buffer is left for the terminating zero. The raw server listens under the
    // cut name, so the client connects only if it cuts its path at the same character.
    path.resize(kPipePathSize - 1);
    server = RawPipe::CreateServer(path);
    ASSERT_TRUE(server.Valid());
    EXPECT_EQ(client.Connect(longName.c_str()), 1);
}

TEST_F(ClientTest, TheServerGoingAwayIsReportedAndTheClientStaysConnected) {
    ConnectToRawServer();
    EXPECT_EQ(client.PeerProcessId(), GetCurrentProcessId()) << "the raw server is this process";
    server.Close();
    ASSERT_TRUE(PumpUntil([&] { return events.disconnected > 0; }, kWaitMs));
    // Losing the peer does not reset the client's state; that takes a close by the host. Sending
    // fails all the same, and its cause names the lost peer.
    EXPECT_EQ(client.IsConnected(), 1);
    const uint8_t byte = 1;
    EXPECT_EQ(client.SendData(1, &byte), 0);
    EXPECT_EQ(client.LastCause(), ProcMsgPeerGone);
}

// What the client did with its first connection before it connected again.
enum class Before { kClosePipe, kNothing };

// Adding the parameter here and not in ClientTest keeps the plain tests of that fixture free of
// parameters.
class ClientConnectAgainTest : public ClientTest, public ::testing::WithParamInterface<Before> {};

// Connect again before the message loop ran: what the first connection read still reaches the
// host, then its end, and only then the new connection's outcome.
TEST_P(ClientConnectAgainTest, TheFirstConnectionsMessagesAndEndComeFirst) {
    ConnectToRawServer();
    Bytes greeting;
    // Taken out now because `greeting` is used again below for the second server's first frame.
    ASSERT_TRUE(server.ReadFrame(&greeting));
    ASSERT_TRUE(server.WriteFrame(PatternBytes(10, 1)));
    ASSERT_TRUE(server.WriteFrame(PatternBytes(20, 2)));
    Sleep(300); // the reader reads and queues both; nothing is dispatched
    if (GetParam() == Before::kClosePipe)
        client.ClosePipe();
    const TestPipeName otherName;
    RawPipe other = RawPipe::CreateServer(otherName.path);
    ASSERT_TRUE(other.Valid());
    ASSERT_EQ(client.Connect(otherName.shortName.c_str()), 1);
    // Checked with no pump since the frames were written, so Connect itself must have delivered
    // the waiting events before reporting its own outcome.
    EXPECT_EQ(events.order, (std::vector<std::string>{"connected", "receive 10", "receive 20",
                                                      "disconnected", "connected"}));
    EXPECT_EQ(events.received[1], PatternBytes(20, 2));
    // In the case without ClosePipe, it is the second Connect that let go of the first pipe.
    EXPECT_TRUE(PumpUntil([&] { return server.PeerGone(); }, kWaitMs));
    PumpFor(100);
    EXPECT_EQ(events.disconnected, 1) << "the end is reported once";
    EXPECT_EQ(client.IsConnected(), 1);
    ASSERT_TRUE(other.ReadFrame(&greeting));
    EXPECT_EQ(greeting, GreetingBytes());
}

INSTANTIATE_TEST_SUITE_P(BeforeTheLoopRan, ClientConnectAgainTest,
                         ::testing::Values(Before::kClosePipe, Before::kNothing),
                         [](const ::testing::TestParamInfo<Before>& info) {
                             return std::string(info.param == Before::kClosePipe
                                                    ? "AfterClosePipe"
                                                    : "WhileConnected");
                         });

// The server end that the next server check closes: the greeting's write then fails with nothing
// written, as a write that times out does.
RawPipe* serverToDrop = nullptr;

TEST_F(ClientTest, AGreetingThatCannotBeWrittenFailsTheConnectWith13) {
    server = RawPipe::CreateServer(name.path);
    ASSERT_TRUE(server.Valid());
    serverToDrop = &server;
    // The check runs after the pipe is opened and before the greeting is written, which makes it
    // the place to drop the server in between. It returns true so that the failure comes from the
    // write and not from the check.
    client.SetServerCheck([](HANDLE) {
        serverToDrop->Close();
        return true;
    });
    EXPECT_EQ(client.Connect(name.shortName.c_str()), 0);
    EXPECT_EQ(events.order, std::vector<std::string>{"failed 13"});
    EXPECT_EQ(client.IsConnected(), 0);
    // A connection that was never reported as made must not be reported as ended, so the list has
    // to stay unchanged after pumping.
    PumpFor(200);
    EXPECT_EQ(events.order, std::vector<std::string>{"failed 13"}) << "no connection to end";
}

} // namespace
