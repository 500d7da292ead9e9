// The whole system through the DLL only: this process hosts the server, ProcMsgPeer.exe the
// client.
#include "ChildProcess.h"
#include "DebugTextCapture.h"
#include "RawPipe.h"
#include "MessagePump.h"
#include "ProcMsgLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
        received.emplace_back(static_cast<const char*>(data), size_t(length));
    }
};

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
        library.ReleaseServer(server);
        PumpFor(0);
        peer.Wait(10000); // then killed, if it has not ended by itself
    }

    void StartPeer() { ASSERT_TRUE(peer.Start(nullptr, std::string("ProcMsgPeer.exe ") + name)); }

    void ConnectPeer() {
        StartPeer();
        ASSERT_TRUE(PumpUntil([&] { return observer.connected; }, 15000));
        EXPECT_TRUE(observer.failures.empty());
        EXPECT_EQ(server->IsConnected(), 1);
    }

    // Sends text and waits for the peer's echo.
    void RoundTrip(const std::string& text) {
        const size_t before = observer.received.size();
        ASSERT_EQ(server->SendData(int32_t(text.size()), text.data()), ProcMsgOk);
        ASSERT_TRUE(PumpUntil([&] { return observer.received.size() > before; }, 10000));
        EXPECT_EQ(observer.received.back(), text);
    }

    int PeerExitCode() { return peer.Wait(15000); }

    ProcMsgLibrary library;
    ServerObserver observer;
    IServerProcMsgObject* server = nullptr;
    char name[32] = {};
    ChildProcess peer;
};

TEST_F(CrossProcessTest, MessagesTravelBothWaysAndTheClientHangsUp) {
    ConnectPeer();
    RoundTrip("hello");
    RoundTrip("");
    RoundTrip(std::string(ProcMsgMaxMessageLength, 'x'));
    ASSERT_EQ(server->SendData(5, "close"), ProcMsgOk);
    EXPECT_TRUE(PumpUntil([&] { return observer.disconnected; }, 10000));
    EXPECT_EQ(PeerExitCode(), 0);
    EXPECT_EQ(server->IsConnected(), 1) << "stays set until the server closes";
    EXPECT_EQ(server->SendData(4, "gone"), ProcMsgNotSent);
}

TEST_F(CrossProcessTest, TheServerHangingUpReachesTheClient) {
    ConnectPeer();
    RoundTrip("hello");
    server->ClosePipe();
    EXPECT_EQ(server->IsConnected(), 0);
    EXPECT_EQ(PeerExitCode(), 4) << "the peer saw the server go away";
    EXPECT_TRUE(PumpUntil([&] { return observer.disconnected; }, 10000));
    EXPECT_EQ(server->SendData(4, "gone"), ProcMsgNotSent);
}

TEST_F(CrossProcessTest, AClientProcessExitingWithLiveObjectsEndsTheConnection) {
    ConnectPeer();
    ASSERT_EQ(server->SendData(4, "exit"), ProcMsgOk);
    EXPECT_EQ(PeerExitCode(), 3);
    EXPECT_TRUE(PumpUntil([&] { return observer.disconnected; }, 10000));
}

TEST_F(CrossProcessTest, ClientConnectFailuresArriveWithTheirCodes) {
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
    const char body[24] = "not the greeting at all";
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(raw.Handle(), head, sizeof head, &written, nullptr));
    EXPECT_TRUE(WriteFile(raw.Handle(), body, sizeof body, &written, nullptr));
    EXPECT_TRUE(PumpUntil([&] { return !observer.failures.empty(); }, 15000));
    EXPECT_EQ(observer.failures, std::vector<ProcMsgResult>{ProcMsgConnectFailed});
    EXPECT_FALSE(observer.connected);
    EXPECT_EQ(texts.Count("tormek ShakeHand failed!"), 1);
}

} // namespace
