// Connections come and go without leaving anything behind: kernel handles, windows, USER
// objects, window classes and heap blocks return to where they were, within a small fixed slack.
#include "pipe/CPipeClient.h"
#include "transport/CPipeGameReceive.h"
#include "pipe/CPipeServer.h"
#include "MessagePump.h"
#include "ResourceProbe.h"
#include "SequencedPayload.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr DWORD kEventTimeoutMs = 10000;
// A handle or two may come and go inside Wine itself between samples; heap blocks of the
// runtime (stdio buffers, locale) are not the library's.
constexpr uint32_t kHandleSlack = 4;
constexpr uint64_t kHeapSlack = 64 * 1024;

int Cycles(int full, int fast) {
    return std::getenv("VEXLOR_FULL_COUNTS") ? full : fast;
}

struct Events : CServerProcMsgControllerEventHandler, CClientProcMsgControllerEventHandler {
    int connected = 0, failed = 0, received = 0, disconnected = 0;
    void OnConnected() override { ++connected; }
    void OnConnectFailed(int32_t) override { ++failed; }
    void OnReceive(int32_t, const uint8_t*) override { ++received; }
    void OnDisconnected() override { ++disconnected; }
};

// The number of classes "prefix%d", 1 <= %d <= last, that are still registered.
int RegisteredClasses(const char* prefix, int32_t last) {
    int n = 0;
    for (int32_t i = 1; i <= last; ++i) {
        const std::string name = prefix + std::to_string(i);
        WNDCLASSA wc;
        // Registered without an instance handle, a class belongs to the executable.
        if (GetClassInfoA(GetModuleHandleA(nullptr), name.c_str(), &wc))
            ++n;
    }
    return n;
}

int LibraryClasses() {
    return RegisteredClasses("VexlorProcPipeGameReceive", g_nReceiveWndCount) +
           RegisteredClasses("VexlorProcPipeServer", g_nServerWndCount);
}

// One whole life of a channel in this process: both ends created, connected, a message each
// way, the client closes, both hear the end, both are torn down as their objects do it.
void OneCycle() {
    Events serverEvents, clientEvents;
    CPipeServer* server = new CPipeServer;
    CPipeClient* client = new CPipeClient;
    server->Init();
    server->SetEventHandler(&serverEvents);
    client->Init();
    client->SetEventHandler(&clientEvents);

    char shortName[32] = {}, path[128] = {};
    ASSERT_EQ(server->MakePipeName(shortName, sizeof shortName, path, sizeof path), 1);
    ASSERT_EQ(server->CreatePipe(path), 0);
    server->WaitConnect();
    ASSERT_EQ(client->Connect(shortName), 1);
    ASSERT_TRUE(PumpUntil([&] { return serverEvents.connected == 1; }, kEventTimeoutMs));

    const auto message = SequencedPayload::Make(0, 1000);
    EXPECT_EQ(server->SendData(int32_t(message.size()), message.data()), 1);
    EXPECT_EQ(client->SendData(int32_t(message.size()), message.data()), 1);
    EXPECT_TRUE(PumpUntil([&] { return serverEvents.received == 1 && clientEvents.received == 1; },
                          kEventTimeoutMs));

    client->ClosePipe();
    EXPECT_TRUE(
        PumpUntil([&] { return serverEvents.disconnected == 1 && clientEvents.disconnected == 1; },
                  kEventTimeoutMs));
    server->ClearEventHandler();
    server->Uninit();
    delete server;
    client->ClearEventHandler();
    client->Uninit();
    delete client;
    PumpFor(0);
}

TEST(LeakCycles, ConnectExchangeCloseReleaseLeavesNothingBehind) {
    for (int i = 0; i < 3; ++i) // first uses: window classes, runtime buffers, thread pools
        OneCycle();
    const ResourceSample before = ResourceProbe::Take();
    const int cycles = Cycles(200, 30);
    for (int i = 0; i < cycles && !HasFatalFailure(); ++i)
        OneCycle();
    const ResourceSample after = ResourceProbe::Take();
    std::printf(
        "%d cycles: handles %u -> %u, windows %u -> %u, USER objects %u -> %u, heap %llu -> "
        "%llu bytes\n",
        cycles, before.handles, after.handles, before.windows, after.windows, before.userObjects,
        after.userObjects, static_cast<unsigned long long>(before.heapBytes),
        static_cast<unsigned long long>(after.heapBytes));
    EXPECT_LE(after.handles, before.handles + kHandleSlack);
    EXPECT_LE(after.windows, before.windows);
    EXPECT_LE(after.userObjects, before.userObjects);
    EXPECT_LE(after.heapBytes, before.heapBytes + kHeapSlack);
}

// Every connection registers window classes of its own; a process that keeps them all runs out
// of class atoms after some 16000, and then no window, and so no event, can be made.
TEST(LeakCycles, AFinishedConnectionLeavesNoWindowClassRegistered) {
    OneCycle();
    EXPECT_EQ(LibraryClasses(), 0);
}

} // namespace
