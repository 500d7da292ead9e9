// The whole system through the DLL only: this process hosts the server, ProcMsgPeer.exe the
// client.
#include "ChildProcess.h"
#include "DebugTextCapture.h"
#include "RawPipe.h"
#include "MessagePump.h"
#include "ProcMsgLibrary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Records what the server reports, for tests to poll while they pump messages. The flags stay set
// until a test clears them, and a test that connects twice has to do so.
class ServerObserver : public IServerProcMsgObjectEventHandler {
  public:
    bool connected = false, disconnected = false;
    std::vector<ProcMsgResult> failures;
    std::vector<std::string> received;

    void OnConnected(IServerProcMsgObject*) override { connected = true; }
    void OnConnectFailed(IServerProcMsgObject*, ProcMsgResult code) override {
        failures.push_back(code);
    }
    void OnDisconnected(IServerProcMsgObject*) override { disconnected = true; }
    void OnReceive(IServerProcMsgObject*, int32_t length, const void* data) override {
        // Copies by length, so zeros inside a message are kept and an empty message still adds an
        // entry, which RoundTrip relies on for its empty text.
        received.emplace_back(static_cast<const char*>(data), size_t(length));
    }
};

// Keeps the events as text in one list, so a single comparison checks their number, order and
// codes.
class ClientObserver : public IClientProcMsgObjectEventHandler {
  public:
    std::vector<std::string> events;
    void OnConnected(IClientProcMsgObject*) override { events.push_back("connected"); }
    void OnConnectFailed(IClientProcMsgObject*, ProcMsgResult code) override {
        events.push_back("failed " + std::to_string(code));
    }
    void OnDisconnected(IClientProcMsgObject*) override { events.push_back("disconnected"); }
    void OnReceive(IClientProcMsgObject*, int32_t, const void*) override {
        events.push_back("receive");
    }
};

// Gives each test a server that already listens under name, with no client yet. A test starts the
// peer when it wants one, or opens the pipe itself to play a bad client.
class CrossProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(library.Loaded());
        server = library.CreateServer();
        server->Init();
        server->AddEvent(&observer);
        ASSERT_EQ(server->CreatePipe(name, sizeof name), ProcMsgOk);
        ASSERT_EQ(server->WaitConnect(), 1);
    }

    void TearDown() override {
        // The release is only posted, and PumpFor(0) lets it run. That closes the pipe, so a peer
        // that is still connected sees the server go and can end by itself within the wait.
        library.ReleaseServer(server);
        PumpFor(0);
        peer.Wait(10000); // then killed, if it has not ended by itself
    }

    void StartPeer() { ASSERT_TRUE(peer.Start(nullptr, std::string("ProcMsgPeer.exe ") + name)); }

    void ConnectPeer() {
        // A failed ASSERT leaves only the function it stands in: if the peer does not start, this
        // helper goes on and fails at its wait for connected.
        StartPeer();
        ASSERT_TRUE(PumpUntil([&] { return observer.connected; }, 15000));
        EXPECT_TRUE(observer.failures.empty());
        EXPECT_EQ(server->IsConnected(), 1);
    }

    // Sends text and waits for the peer's echo.
    void RoundTrip(const std::string& text) {
        // Counted before the send, so that an earlier echo of the same text cannot pass for the
        // new one.
        const size_t before = observer.received.size();
        ASSERT_EQ(server->SendData(int32_t(text.size()), text.data()), ProcMsgOk);
        ASSERT_TRUE(PumpUntil([&] { return observer.received.size() > before; }, 10000));
        EXPECT_EQ(observer.received.back(), text);
    }

    // The exit code tells how the peer ended: 0 after "close", 3 after "exit", 4 when the server
    // went away first.
    int PeerExitCode() { return peer.Wait(15000); }

    // Listens again under a new name and serves a new peer, which then hangs up.
    void ListenAgainAndServe(const std::string& text) {
        // CreatePipe overwrites name, and StartPeer passes the new name on. The connected flag
        // must be false by now, or ConnectPeer would not wait for the new peer.
        ASSERT_EQ(server->CreatePipe(name, sizeof name), ProcMsgOk);
        ASSERT_EQ(server->WaitConnect(), 1);
        ConnectPeer();
        RoundTrip(text);
        ASSERT_EQ(server->SendData(5, "close"), ProcMsgOk);
        EXPECT_EQ(PeerExitCode(), 0);
    }

    // Declared first and therefore destroyed last, since members go in reverse order: the library
    // outlives the observer and the peer.
    ProcMsgLibrary library;
    ServerObserver observer;
    IServerProcMsgObject* server = nullptr;
    char name[32] = {};
    ChildProcess peer;
};

TEST_F(CrossProcessTest, MessagesTravelBothWaysAndTheClientHangsUp) {
    ConnectPeer();
    RoundTrip("hello");
    // The two ends of the allowed range: an empty message, which must still arrive as one, and one
    // of exactly the greatest length.
    RoundTrip("");
    RoundTrip(std::string(ProcMsgMaxMessageLength, 'x'));
    ASSERT_EQ(server->SendData(5, "close"), ProcMsgOk);
    EXPECT_TRUE(PumpUntil([&] { return observer.disconnected; }, 10000));
    EXPECT_EQ(PeerExitCode(), 0);
    EXPECT_EQ(server->IsConnected(), 1) << "stays set until the server closes";
    // IsConnected still gives 1 here, so it is the result of a send that shows the peer has gone.
    EXPECT_EQ(server->SendData(4, "gone"), ProcMsgNotSent);
}

TEST_F(CrossProcessTest, TheServerHangingUpReachesTheClient) {
    ConnectPeer();
    RoundTrip("hello");
    server->ClosePipe();
    // The state changes within ClosePipe itself, while the disconnected event is pumped for below.
    EXPECT_EQ(server->IsConnected(), 0);
    EXPECT_EQ(PeerExitCode(), 4) << "the peer saw the server go away";
    EXPECT_TRUE(PumpUntil([&] { return observer.disconnected; }, 10000));
    EXPECT_EQ(server->SendData(4, "gone"), ProcMsgNotSent);
}

TEST_F(CrossProcessTest, AClientProcessExitingWithLiveObjectsEndsTheConnection) {
    ConnectPeer();
    // The peer leaves without closing anything. The system closes the handles of a process that
    // ends, and that is what breaks the pipe.
    ASSERT_EQ(server->SendData(4, "exit"), ProcMsgOk);
    EXPECT_EQ(PeerExitCode(), 3);
    EXPECT_TRUE(PumpUntil([&] { return observer.disconnected; }, 10000));
}

TEST_F(CrossProcessTest, ClientConnectFailuresArriveWithTheirCodes) {
    // The peer takes up the pipe's one instance, so that the later Connect to the same name finds
    // none free.
    ConnectPeer();
    IClientProcMsgObject* client = library.CreateClient();
    ClientObserver events;
    client->AddEvent(&events);
    EXPECT_EQ(client->Connect(name), 0) << "before Init";
    client->Init();
    EXPECT_EQ(client->Connect(nullptr), 0);
    EXPECT_TRUE(events.events.empty()) << "a null name is refused without an event";
    EXPECT_EQ(client->Connect(name), 0) << "the single instance is taken";
    EXPECT_EQ(client->Connect("_p_no_such_pipe"), 0);
    // Four calls to Connect were refused but only two left an event: the one before Init and the
    // one with a null name return 0 silently.
    EXPECT_EQ(events.events, (std::vector<std::string>{"failed 12", "failed 12"}));
    library.ReleaseClient(client);
    ASSERT_EQ(server->SendData(5, "close"), ProcMsgOk);
    EXPECT_EQ(PeerExitCode(), 0);
}

TEST_F(CrossProcessTest, AClientWithoutTheGreetingIsRefused) {
    DebugTextCapture texts;
    const std::string path = std::string("\\\\.\\PIPE\\VEXLOR") + name;
    const RawPipe raw = RawPipe::Open(path, 0, RawPipe::ReadMode::kBytes); // blocking writes
    ASSERT_TRUE(raw.Valid());
    // A well-formed frame whose body is not the greeting under the channel's key.
    const int32_t head[3] = {24, 0, 0};
    // 23 characters and the terminating zero fill the 24 bytes that head announces.
    const char body[24] = "not the greeting at all";
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(raw.Handle(), head, sizeof head, &written, nullptr));
    EXPECT_TRUE(WriteFile(raw.Handle(), body, sizeof body, &written, nullptr));
    EXPECT_TRUE(PumpUntil([&] { return !observer.failures.empty(); }, 15000));
    // Comparing the whole list also proves that the refusal is reported once and not repeated.
    EXPECT_EQ(observer.failures, std::vector<ProcMsgResult>{ProcMsgConnectFailed});
    EXPECT_FALSE(observer.connected);
    EXPECT_EQ(texts.Count("tormek ShakeHand failed!"), 1);
}

TEST_F(CrossProcessTest, ASecondListenServesTheGameOfTheNewName) {
    // Gives the attempt begun in SetUp time to be waiting for a client when it is replaced.
    PumpFor(50); // the first attempt waits
    // No client ever comes to the first pipe. ConnectPeer also expects an empty failure list, so
    // the replaced attempt has to end without reporting one.
    ListenAgainAndServe("on the second pipe");
}

// A host that listens again, under a new name, when its attempt fails.
class ListenAgainOnFailure : public ServerObserver {
  public:
    char name[32] = {};
    // Stays -1 until WaitConnect has been called from the callback, which tells "never tried" from
    // a refusal.
    int32_t waitResult = -1;

    void OnConnectFailed(IServerProcMsgObject* object, ProcMsgResult code) override {
        ServerObserver::OnConnectFailed(object, code);
        // The base class has already added this failure, so size() is 1 on the first. A second
        // failure does not listen again, which keeps a lasting fault from looping.
        if (failures.size() == 1 && object->CreatePipe(name, sizeof name) == ProcMsgOk)
            waitResult = object->WaitConnect();
    }
};

TEST_F(CrossProcessTest, AnAttemptStartedFromOnConnectFailedServesTheNextGame) {
    ListenAgainOnFailure retry;
    server->AddEvent(&retry);
    RawPipe refused = RawPipe::Open(std::string("\\\\.\\PIPE\\VEXLOR") + name);
    ASSERT_TRUE(refused.WriteFrame(PatternBytes(12))); // not the greeting
    ASSERT_TRUE(PumpUntil([&] { return !retry.failures.empty(); }, 15000));
    // The retry runs inside the callback, so its result is there as soon as the pump sees the
    // failure.
    ASSERT_EQ(retry.waitResult, 1);
    // StartPeer would pass the fixture's name, which belongs to the refused attempt; the new
    // pipe's name is in retry.
    ASSERT_TRUE(peer.Start(nullptr, std::string("ProcMsgPeer.exe ") + retry.name));
    ASSERT_TRUE(PumpUntil([&] { return observer.connected; }, 15000));
    EXPECT_EQ(observer.failures, std::vector<ProcMsgResult>{ProcMsgConnectFailed});
    RoundTrip("after the retry");
    server->RemoveEvent(&retry); // it goes before the fixture's teardown
    ASSERT_EQ(server->SendData(5, "close"), ProcMsgOk);
    EXPECT_EQ(PeerExitCode(), 0);
}

// How the first game's connection ends before the server listens again.
enum class FirstGameEnds { kServerClosesPipe, kGameHangsUp };

class CrossProcessListenAgainTest : public CrossProcessTest,
                                    public ::testing::WithParamInterface<FirstGameEnds> {};

TEST_P(CrossProcessListenAgainTest, TheSameServerObjectServesTheNextGame) {
    ConnectPeer();
    RoundTrip("first game");
    if (GetParam() == FirstGameEnds::kServerClosesPipe) {
        server->ClosePipe();
        EXPECT_EQ(PeerExitCode(), 4);
    } else {
        // In this case the server never calls ClosePipe itself, so the next CreatePipe has to
        // replace a connection whose client has gone.
        ASSERT_EQ(server->SendData(5, "close"), ProcMsgOk);
        EXPECT_EQ(PeerExitCode(), 0);
    }
    ASSERT_TRUE(PumpUntil([&] { return observer.disconnected; }, 10000));

    // A connected flag left over from the first game would end ConnectPeer's wait at once.
    // Clearing comes after the wait for disconnected, so the first game's last event cannot set
    // that flag again later.
    observer.connected = observer.disconnected = false;
    ListenAgainAndServe("second game");
}

INSTANTIATE_TEST_SUITE_P(AfterTheFirstGame, CrossProcessListenAgainTest,
                         ::testing::Values(FirstGameEnds::kServerClosesPipe,
                                           FirstGameEnds::kGameHangsUp),
                         [](const ::testing::TestParamInfo<FirstGameEnds>& info) {
                             // Gives the cases readable names in place of the indexes 0 and 1.
                             return std::string(info.param == FirstGameEnds::kGameHangsUp
                                                    ? "GameHangsUp"
                                                    : "ServerClosesPipe");
                         });

// Does without the fixture, whose SetUp would already have called WaitConnect.
TEST(CrossProcessReleaseTest, AReleasedServerClosesThePipeThatNoWaitConnectTook) {
    ProcMsgLibrary library;
    ASSERT_TRUE(library.Loaded());
    IServerProcMsgObject* server = library.CreateServer();
    server->Init();
    char name[32] = {};
    ASSERT_EQ(server->CreatePipe(name, sizeof name), ProcMsgOk);
    RawPipe client = RawPipe::Open(std::string("\\\\.\\PIPE\\VEXLOR") + name);
    ASSERT_TRUE(client.Valid());
    EXPECT_EQ(library.ReleaseServer(server), 1);
    // ReleaseServer has only queued the release, so the pipe closes while this wait pumps.
    EXPECT_TRUE(PumpUntil([&] { return client.PeerGone(); }, 10000)) << "nobody would serve it";
}

// A launcher that prepares its games' servers together: each game talks to its own server only.
TEST(CrossProcessServersTest, ThreeServersPreparedAtOnceEachServeTheirOwnGame) {
    constexpr int kGames = 3;
    constexpr int kRounds = 3;
    ProcMsgLibrary library;
    ASSERT_TRUE(library.Loaded());
    ServerObserver observers[kGames];
    IServerProcMsgObject* servers[kGames] = {};
    char names[kGames][32] = {};
    std::set<std::string> distinct;
    for (int i = 0; i < kGames; ++i) {
        servers[i] = library.CreateServer();
        servers[i]->Init();
        servers[i]->AddEvent(&observers[i]);
        ASSERT_EQ(servers[i]->CreatePipe(names[i], sizeof names[i]), ProcMsgOk);
        // A set drops duplicates, so its size reaches 3 only when the three names differ.
        distinct.insert(names[i]);
    }
    EXPECT_EQ(distinct.size(), size_t(kGames)) << "prepared within a tick or so, still apart";
    for (IServerProcMsgObject* server : servers)
        ASSERT_EQ(server->WaitConnect(), 1);
    ChildProcess games[kGames];
    // The games start in the reverse of the order in which the servers were made, so a match that
    // merely followed the order of arrival would show up.
    for (int i = kGames - 1; i >= 0; --i)
        ASSERT_TRUE(games[i].Start(nullptr, std::string("ProcMsgPeer.exe ") + names[i]));
    ASSERT_TRUE(PumpUntil(
        [&] {
            // Waits until each server has connected or failed. A failure thus ends the wait early
            // and is reported for its own server below.
            for (const ServerObserver& o : observers)
                if (!o.connected && o.failures.empty())
                    return false;
            return true;
        },
        15000));
    for (int i = 0; i < kGames; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(observers[i].connected);
        EXPECT_TRUE(observers[i].failures.empty());
    }
    // Sends to the servers in turn without waiting for echoes, so the three conversations overlap.
    for (int round = 0; round < kRounds; ++round)
        for (int i = 0; i < kGames; ++i) {
            const std::string text =
                "game " + std::to_string(i) + " round " + std::to_string(round);
            ASSERT_EQ(servers[i]->SendData(int32_t(text.size()), text.data()), ProcMsgOk);
        }
    // Each game echoes what it got: every server hears back exactly its own messages, in order.
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (const ServerObserver& o : observers)
                if (o.received.size() < size_t(kRounds))
                    return false;
            return true;
        },
        10000));
    // The wait above ends as soon as each server has three messages. This pause lets a stray or
    // repeated one arrive too, and the comparison of whole lists then catches it.
    PumpFor(100);
    for (int i = 0; i < kGames; ++i) {
        SCOPED_TRACE(i);
        std::vector<std::string> expected;
        for (int round = 0; round < kRounds; ++round)
            expected.push_back("game " + std::to_string(i) + " round " + std::to_string(round));
        EXPECT_EQ(observers[i].received, expected);
    }
    for (int i = 0; i < kGames; ++i) {
        ASSERT_EQ(servers[i]->SendData(5, "close"), ProcMsgOk);
        EXPECT_EQ(games[i].Wait(15000), 0) << i;
    }
    for (IServerProcMsgObject* server : servers)
        EXPECT_EQ(library.ReleaseServer(server), 1);
    // Runs the queued releases while the observers, which were never removed from their servers,
    // still exist.
    PumpFor(0);
}

} // namespace
