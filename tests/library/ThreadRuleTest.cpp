// The thread rule, through the DLL as a host loads it: SendData from any thread, everything else
// only from the thread that loaded the library.
#include "DebugTextCapture.h"
#include "MessagePump.h"
#include "ProcMsgLibrary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kWaitMs = 20000;

// Records every event of both ends, and every message whole.
class Recorder : public IServerProcMsgObjectEventHandler, public IClientProcMsgObjectEventHandler {
  public:
    std::vector<std::string> serverEvents, clientEvents;
    std::vector<std::string> serverGot, clientGot;

    void OnConnected(IServerProcMsgObject*) override { serverEvents.push_back("connected"); }
    void OnConnectFailed(IServerProcMsgObject*, ProcMsgResult code) override {
        serverEvents.push_back("failed " + std::to_string(code));
    }
    void OnDisconnected(IServerProcMsgObject*) override { serverEvents.push_back("disconnected"); }
    void OnReceive(IServerProcMsgObject*, int32_t n, const void* d) override {
        serverGot.emplace_back(static_cast<const char*>(d), size_t(n));
    }
    void OnConnected(IClientProcMsgObject*) override { clientEvents.push_back("connected"); }
    void OnConnectFailed(IClientProcMsgObject*, ProcMsgResult code) override {
        clientEvents.push_back("failed " + std::to_string(code));
    }
    void OnDisconnected(IClientProcMsgObject*) override { clientEvents.push_back("disconnected"); }
    void OnReceive(IClientProcMsgObject*, int32_t n, const void* d) override {
        clientGot.emplace_back(static_cast<const char*>(d), size_t(n));
    }
};

class ThreadRuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(library.Loaded());
        server = library.CreateServer();
        client = library.CreateClient();
        ASSERT_NE(server, nullptr);
        ASSERT_NE(client, nullptr);
        server->Init();
        client->Init();
        server->AddEvent(&recorder);
        client->AddEvent(&recorder);
    }
    void TearDown() override {
        library.ReleaseServer(server);
        library.ReleaseClient(client);
        PumpFor(0);
    }
    void Connect() {
        char name[32] = {};
        ASSERT_EQ(server->CreatePipe(name, sizeof name), ProcMsgOk);
        ASSERT_EQ(server->WaitConnect(), 1);
        ASSERT_EQ(client->Connect(name), 1);
        ASSERT_TRUE(PumpUntil([&] { return !recorder.serverEvents.empty(); }, kWaitMs));
        ASSERT_EQ(recorder.serverEvents, std::vector<std::string>{"connected"});
    }
    // Runs call on a thread of its own and waits for it.
    template <class Call> static void OffThread(Call call) { std::thread(call).join(); }

    ProcMsgLibrary library;
    Recorder recorder;
    IServerProcMsgObject* server = nullptr;
    IClientProcMsgObject* client = nullptr;
};

// Message i of sender t: "t:i:" and then a filler that tells a whole message from a cut or
// mixed one, its length varying with i.
std::string Message(int t, int i) {
    char head[32];
    std::snprintf(head, sizeof head, "%d:%d:", t, i);
    return head + std::string(size_t(1 + (i * 37) % 3000), char('a' + t));
}

// Several threads of the host send on one object at once, the owning thread among them: every
// message arrives whole, each thread's in the order it sent them, and every send says Ok.
TEST_F(ThreadRuleTest, ThreadsSendingAtOnceDeliverEveryMessageWholeInEachThreadsOrder) {
    Connect();
    constexpr int kThreads = 3;
    constexpr int kEach = 150;
    std::vector<int> failures(kThreads + 1, 0);
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string m = Message(t, i);
                if (client->SendData(int32_t(m.size()), m.data()) != ProcMsgOk)
                    ++failures[size_t(t)];
            }
        });
    }
    // The owning thread sends too, and keeps its loop running while the others send.
    for (int i = 0; i < kEach; ++i) {
        const std::string m = Message(kThreads, i);
        if (client->SendData(int32_t(m.size()), m.data()) != ProcMsgOk)
            ++failures[kThreads];
        PumpFor(0);
    }
    for (std::thread& s : senders)
        s.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads + 1, 0));
    const size_t total = size_t((kThreads + 1) * kEach);
    ASSERT_TRUE(PumpUntil([&] { return recorder.serverGot.size() >= total; }, kWaitMs))
        << recorder.serverGot.size();
    std::map<int, int> next;
    for (const std::string& got : recorder.serverGot) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(got.c_str(), "%d:%d:", &t, &i), 2) << got.substr(0, 20);
        ASSERT_GE(t, 0);
        ASSERT_LE(t, kThreads);
        EXPECT_EQ(got, Message(t, i)) << "cut or mixed";
        EXPECT_EQ(i, next[t]) << "out of order for thread " << t;
        next[t] = i + 1;
    }
    EXPECT_EQ(recorder.serverGot.size(), total);
    EXPECT_EQ(recorder.serverEvents, std::vector<std::string>{"connected"});
    EXPECT_EQ(server->IsConnected(), 1);
    // The server end sends from another thread as well.
    OffThread([&] { EXPECT_EQ(server->SendData(4, "back"), ProcMsgOk); });
    ASSERT_TRUE(PumpUntil([&] { return !recorder.clientGot.empty(); }, kWaitMs));
    EXPECT_EQ(recorder.clientGot, std::vector<std::string>{"back"});
}

// Every entry point but SendData, called from another thread, is refused with its result and a
// debug text, and changes nothing: the objects go on as if the call had not been made.
TEST_F(ThreadRuleTest, EveryOtherCallOffTheOwningThreadIsRefusedAndHasNoEffect) {
    DebugTextCapture texts;
    IServerProcMsgObject* fresh = library.CreateServer(); // never initialised on its own thread
    ASSERT_NE(fresh, nullptr);
    Recorder stranger;
    char name[32] = "untouched";
    OffThread([&] {
        EXPECT_EQ(library.CreateServer(), nullptr);
        EXPECT_EQ(library.CreateClient(), nullptr);
        EXPECT_EQ(library.ReleaseServer(server), 0);
        EXPECT_EQ(library.ReleaseClient(client), 0);
        EXPECT_EQ(fresh->Init(), 0);
        EXPECT_EQ(server->CreatePipe(name, sizeof name), ProcMsgWrongThread);
        EXPECT_EQ(server->WaitConnect(), 0);
        server->AddEvent(&stranger);
        client->AddEvent(&stranger);
        server->RemoveEvent(&recorder);
        client->RemoveEvent(&recorder);
        server->FireConnected();
        server->FireConnectFailed(4);
        server->FireReceive(3, "abc");
        server->FireDisconnected();
        EXPECT_EQ(client->Connect("_p_1"), 0);
    });
    const std::vector<std::string> refused = {
        "CreateServerProcMsgObject off the loading thread",
        "CreateClientProcMsgObject off the loading thread",
        "ReleaseServerProcMsgObject off the loading thread",
        "ReleaseClientProcMsgObject off the loading thread",
        "CMainProcMsgObject Init off the owning thread",
        "CMainProcMsgObject CreatePipe off the owning thread",
        "CMainProcMsgObject WaitConnect off the owning thread",
        "CMainProcMsgObject AddEvent off the owning thread",
        "CClientProcMsgObject AddEvent off the owning thread",
        "CMainProcMsgObject RemoveEvent off the owning thread",
        "CClientProcMsgObject RemoveEvent off the owning thread",
        "CMainProcMsgObject FireConnected off the owning thread",
        "CMainProcMsgObject FireConnectFailed off the owning thread",
        "CMainProcMsgObject FireReceive off the owning thread",
        "CMainProcMsgObject FireDisconnected off the owning thread",
        "CClientProcMsgObject Connect off the owning thread"};
    EXPECT_EQ(texts.Texts(), refused);
    EXPECT_STREQ(name, "untouched");
    PumpFor(200);
    EXPECT_TRUE(recorder.serverEvents.empty()) << "no dispatch, no attempt";
    EXPECT_TRUE(recorder.clientEvents.empty()) << "no connect";
    EXPECT_EQ(fresh->CreatePipe(name, sizeof name), ProcMsgNotInitialised) << "not initialised";

    // The objects were not released, the observers neither added nor removed.
    Connect();
    EXPECT_EQ(recorder.clientEvents, std::vector<std::string>{"connected"});
    server->FireReceive(2, "hi");
    EXPECT_EQ(recorder.serverGot, std::vector<std::string>{"hi"});
    // The flat functions are the same calls: one that reads the live pipe is refused as well.
    using PeerIdFn = uint32_t(PROCMSG_CALL*)(IServerProcMsgObject*);
    const auto clientProcessId =
        reinterpret_cast<PeerIdFn>(reinterpret_cast<void (*)()>(GetProcAddress(
            GetModuleHandleA("VexlorProcMsgHelper.dll"), "ProcMsgServerClientProcessId")));
    ASSERT_NE(clientProcessId, nullptr);
    texts.Clear();
    OffThread([&] {
        EXPECT_EQ(clientProcessId(server), 0u);
        EXPECT_EQ(server->IsConnected(), 0);
        EXPECT_EQ(client->IsConnected(), 0);
        server->ClosePipe();
        client->ClosePipe();
        EXPECT_EQ(client->Init(), 0);
    });
    EXPECT_EQ(texts.Texts(),
              (std::vector<std::string>{"CMainProcMsgObject PeerProcessId off the owning thread",
                                        "CMainProcMsgObject IsConnected off the owning thread",
                                        "CClientProcMsgObject IsConnected off the owning thread",
                                        "CMainProcMsgObject ClosePipe off the owning thread",
                                        "CClientProcMsgObject ClosePipe off the owning thread",
                                        "CClientProcMsgObject Init off the owning thread"}));
    PumpFor(200);
    EXPECT_EQ(clientProcessId(server), GetCurrentProcessId());
    EXPECT_EQ(server->IsConnected(), 1);
    EXPECT_EQ(client->IsConnected(), 1);
    EXPECT_TRUE(recorder.serverEvents == std::vector<std::string>{"connected"});
    ASSERT_EQ(client->SendData(4, "ping"), ProcMsgOk);
    ASSERT_TRUE(PumpUntil([&] { return recorder.serverGot.size() == 2; }, kWaitMs));
    EXPECT_EQ(library.ReleaseServer(fresh), 1);
}

// A host that closes while another of its threads is stuck in a send to a peer that stopped
// reading: the send ends at once, refused, and the close goes ahead.
TEST_F(ThreadRuleTest, ClosePipeEndsASendInProgressOnAnotherThread) {
    Connect();
    const std::string big(size_t(ProcMsgMaxMessageLength), 'x');
    // The client's observer never runs while the test thread is busy: nothing reads at that end
    // once its reader's budget is spent, and the pipe fills.
    ProcMsgResult last = ProcMsgOk;
    ULONGLONG endedAt = 0;
    std::thread sender([&] {
        while ((last = server->SendData(int32_t(big.size()), big.data())) == ProcMsgOk) {
        }
        endedAt = GetTickCount64();
    });
    Sleep(2000); // long enough for the pipe to fill and a write to wait
    const ULONGLONG closedAt = GetTickCount64();
    server->ClosePipe();
    sender.join();
    EXPECT_EQ(last, ProcMsgNotSent);
    EXPECT_LT(endedAt - closedAt, 1500u) << "the send waited out its bound";
    EXPECT_EQ(server->IsConnected(), 0);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return recorder.serverEvents.size() == 2 && !recorder.clientEvents.empty() &&
                   recorder.clientEvents.back() == "disconnected";
        },
        kWaitMs));
    EXPECT_EQ(recorder.serverEvents, (std::vector<std::string>{"connected", "disconnected"}));
}

// A send on another thread that cuts a frame (the peer stopped reading, past the send bound) ends
// the channel as a cut on the owning thread does, but through that thread: nothing changes until
// its loop runs, and then both ends hear the end once.
TEST_F(ThreadRuleTest, AFrameCutOnAnotherThreadEndsTheChannelThroughTheOwningThread) {
    Connect();
    const std::string big(size_t(ProcMsgMaxMessageLength), 'x');
    ProcMsgResult last = ProcMsgOk;
    size_t sent = 0;
    // The client's loop does not run meanwhile: its reader stops at its budget, the pipe fills
    // and a write waits out its bound.
    OffThread([&] {
        while ((last = server->SendData(int32_t(big.size()), big.data())) == ProcMsgOk)
            ++sent;
    });
    EXPECT_EQ(last, ProcMsgNotSent);
    EXPECT_EQ(server->IsConnected(), 1) << "closed off the owning thread";
    const ULONGLONG refusedAt = GetTickCount64();
    OffThread([&] { EXPECT_EQ(server->SendData(4, "more"), ProcMsgNotSent); });
    EXPECT_LT(GetTickCount64() - refusedAt, 1000u) << "a send after the cut one waited";
    ASSERT_TRUE(PumpUntil(
        [&] {
            return recorder.serverEvents.size() == 2 && !recorder.clientEvents.empty() &&
                   recorder.clientEvents.back() == "disconnected";
        },
        kWaitMs));
    EXPECT_EQ(server->IsConnected(), 0);
    PumpFor(200);
    EXPECT_EQ(recorder.serverEvents, (std::vector<std::string>{"connected", "disconnected"}));
    EXPECT_EQ(recorder.clientEvents, (std::vector<std::string>{"connected", "disconnected"}));
    EXPECT_EQ(recorder.clientGot.size(), sent) << "every whole frame before the cut one arrives";
    for (const std::string& got : recorder.clientGot)
        EXPECT_EQ(got, big);
}

} // namespace
