/*
 * Runs a pipe server and a pipe client against each other, first on one thread of one process,
 * then with the client in a second process. A test connects, sends, and pumps messages until the
 * counters and lists in the recording handlers show the result. The second process runs the
 * function registered here as "echo", which gets the pipe's short name as its argument and answers
 * until the server closes. Payloads are patterns made from a size and a seed, so the receiving
 * side can rebuild what it should have got.
 */
#include "pipe/CPipeClient.h"
#include "pipe/CPipeServer.h"
#include "MessagePump.h"
#include "PeerProcess.h"
#include "PeerRegistry.h"
#include "transport/PipeMsgHead.h"
#include "RawPipe.h"
#include "ResourceProbe.h"
#include "RecordingHandler.h"
#include "ServerUnderTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using ClientHandler = RecordingHandler<CClientProcMsgControllerEventHandler>;

constexpr unsigned kWaitMs = 20000;
// Holds the empty message and the longest one allowed; one byte more than the last entry is
// refused.
const std::vector<size_t> kSizes = {0, 1, 6, 7, 4096, size_t(kMaxMessageLen)};

// Peer process: a client that sends back every message it receives, until the server goes.
int EchoPeer(const std::vector<std::string>& args) {
    if (args.size() != 1)
        return 2;
    ClientHandler events;
    CPipeClient client;
    client.Init();
    client.SetEventHandler(&events);
    if (client.Connect(args[0].c_str()) != 1)
        return 3;
    size_t echoed = 0;
    const bool gone = PumpUntil(
        [&] {
            // The index lives outside the lambda, so each poll goes on after the last message
            // echoed and none is sent twice. The disconnect is looked at only afterwards, so
            // messages already received are handled first.
            for (; echoed < events.received.size(); ++echoed) {
                const Bytes& m = events.received[echoed];
                const uint8_t none = 0;
                // An empty vector may return a null data pointer, so a message of length 0 is sent
                // with the address of a real byte.
                client.SendData(int32_t(m.size()), m.empty() ? &none : m.data());
            }
            return events.disconnected > 0;
        },
        60000);
    client.ClearEventHandler();
    client.Uninit();
    return gone ? 0 : 4;
}
const PeerRegistration echoPeer("echo", &EchoPeer);

// A server and a client controller of one process, driven from this thread.
class ChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.Init();
        server.SetEventHandler(&serverEvents);
        client.Init();
        client.SetEventHandler(&clientEvents);
    }
    void TearDown() override { TearDownBoth(); }

    // Each handler is detached before its controller is shut down. The handle test calls this
    // itself and TearDown then calls it again, so every call in it must bear repetition.
    void TearDownBoth() {
        client.ClearEventHandler();
        client.Uninit();
        server.ClearEventHandler();
        server.Uninit();
    }

    // The pipe must exist and wait before the client opens it. The client's outcome is known when
    // its Connect returns, while the server's arrives only through the pump. CreatePipe signals
    // success with 0, the other calls with 1.
    void Connect() {
        ASSERT_EQ(server.CreatePipe(name.path.c_str()), 0);
        ASSERT_EQ(server.WaitConnect(), 1);
        ASSERT_EQ(client.Connect(name.shortName.c_str()), 1);
        ASSERT_EQ(clientEvents.connected, 1);
        ASSERT_TRUE(PumpUntil([&] { return serverEvents.Outcomes() > 0; }, kWaitMs));
        ASSERT_EQ(serverEvents.connected, 1);
    }

    const TestPipeName name;
    // The handlers are declared before the controllers that point to them, so they are destroyed
    // after them.
    ServerHandler serverEvents;
    ClientHandler clientEvents;
    CPipeServer server;
    CPipeClient client;
};

TEST_F(ChannelTest, MessagesOfEverySizeArriveInOrderBothWays) {
    Connect();
    for (size_t size : kSizes) {
        // The seeds differ by direction, so a message that came back to its own sender would not
        // match. All twelve sends are made before the first pump.
        const Bytes toClient = PatternBytes(size, 1), toServer = PatternBytes(size, 2);
        const uint8_t none = 0;
        ASSERT_EQ(server.SendData(int32_t(size), size ? toClient.data() : &none), 1) << size;
        ASSERT_EQ(client.SendData(int32_t(size), size ? toServer.data() : &none), 1) << size;
    }
    ASSERT_TRUE(PumpUntil(
        [&] {
            return serverEvents.received.size() == kSizes.size() &&
                   clientEvents.received.size() == kSizes.size();
        },
        kWaitMs));
    for (size_t i = 0; i < kSizes.size(); ++i) {
        EXPECT_EQ(clientEvents.received[i], PatternBytes(kSizes[i], 1)) << kSizes[i];
        EXPECT_EQ(serverEvents.received[i], PatternBytes(kSizes[i], 2)) << kSizes[i];
    }
}

TEST_F(ChannelTest, AMessageTooLongIsRefusedAndTheChannelGoesOn) {
    Connect();
    const Bytes big(size_t(kMaxMessageLen) + 1, 0x33);
    EXPECT_EQ(server.SendData(int32_t(big.size()), big.data()), 0);
    EXPECT_EQ(client.SendData(int32_t(big.size()), big.data()), 0);
    const Bytes small = {1, 2, 3};
    ASSERT_EQ(server.SendData(3, small.data()), 1);
    ASSERT_EQ(client.SendData(3, small.data()), 1);
    ASSERT_TRUE(PumpUntil(
        [&] { return !serverEvents.received.empty() && !clientEvents.received.empty(); }, kWaitMs));
    // Comparing the whole list also shows that no part of the refused message arrived.
    EXPECT_EQ(serverEvents.received, std::vector<Bytes>{small});
    EXPECT_EQ(clientEvents.received, std::vector<Bytes>{small});
    EXPECT_EQ(serverEvents.disconnected + clientEvents.disconnected, 0);
}

TEST_F(ChannelTest, EachSideHearsThatTheOtherClosed) {
    Connect();
    client.ClosePipe();
    ASSERT_TRUE(PumpUntil(
        [&] { return serverEvents.disconnected > 0 && clientEvents.disconnected > 0; }, kWaitMs));
    // IsConnected follows the side's own state, not the peer's: the server still answers 1 after
    // hearing the disconnect, and only the side that closed answers 0.
    EXPECT_EQ(server.IsConnected(), 1);
    EXPECT_EQ(client.IsConnected(), 0);
}

TEST_F(ChannelTest, HundredConnectionsAndTeardownsLeaveNoHandleBehind) {
    // One round first, so that what the system keeps once (window classes, caches) is counted.
    Connect();
    TearDownBoth();
    const DWORD before = ResourceProbe::Handles();
    for (int i = 0; i < 100; ++i) {
        // Fresh handlers are needed because Connect expects exactly one connected event, and the
        // counts would otherwise carry over from the last round.
        serverEvents = ServerHandler();
        clientEvents = ClientHandler();
        server.Init();
        server.SetEventHandler(&serverEvents);
        client.SetEventHandler(&clientEvents);
        Connect();
        const uint8_t byte = uint8_t(i);
        ASSERT_EQ(client.SendData(1, &byte), 1);
        ASSERT_TRUE(PumpUntil([&] { return !serverEvents.received.empty(); }, kWaitMs));
        TearDownBoth();
    }
    PumpFor(50);
    EXPECT_EQ(ResourceProbe::Handles(), before);
}

TEST(ChannelPeerTest, AClientInAnotherProcessEchoesEverySizeInOrder) {
    const TestPipeName name;
    ServerUnderTest s;
    ServerHandler& events = s.events;
    CPipeServer& server = s.server;
    // The server listens before the peer starts, since the peer tries to connect once and returns
    // 3 if that fails.
    ASSERT_TRUE(s.Listen(name.path));
    PeerProcess peer("echo", name.shortName);
    ASSERT_TRUE(peer.Started());
    ASSERT_TRUE(s.PumpUntilOutcome(kWaitMs));
    ASSERT_EQ(events.connected, 1);
    for (size_t size : kSizes) {
        const Bytes m = PatternBytes(size, 9);
        const uint8_t none = 0;
        ASSERT_EQ(server.SendData(int32_t(size), size ? m.data() : &none), 1) << size;
    }
    ASSERT_TRUE(PumpUntil([&] { return events.received.size() == kSizes.size(); }, kWaitMs));
    for (size_t i = 0; i < kSizes.size(); ++i)
        EXPECT_EQ(events.received[i], PatternBytes(kSizes[i], 9)) << kSizes[i];
    // Closing is what ends the peer's echo loop; a result of 0 proves it heard the end rather than
    // timing out.
    server.ClosePipe();
    EXPECT_EQ(peer.Wait(kWaitMs), 0) << "the peer heard the server close";
}

} // namespace
