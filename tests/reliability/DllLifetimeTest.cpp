// The DLL's life in a host: load, use, release, unload again and again without leaving anything
// behind; and a host that unloads with objects still connected neither crashes nor hangs, and
// its peer learns of the end when the process exits.
#include "ClientObjectEndpoint.h"
#include "PeerProgram.h"
#include "MessagePump.h"
#include "transport/PipePath.h"
#include "RawPipe.h"
#include "ResourceProbe.h"
#include "SequencedPayload.h"
#include "ServerObjectEndpoint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr char kDll[] = "VexlorProcMsgHelper.dll";
constexpr DWORD kEventTimeoutMs = 10000;
constexpr uint32_t kHandleSlack = 4;
constexpr uint64_t kHeapSlack = 64 * 1024;

int Cycles(int full, int fast) {
    return std::getenv("VEXLOR_FULL_COUNTS") ? full : fast;
}

// One host run along the contract: load, create both ends, connect, a message each way, the
// client closes, both hear it, release both, dispatch the releases, unload.
void ContractCycle() {
    {
        ProcMsgLibrary library;
        ASSERT_TRUE(library.Loaded());
        ServerObjectEndpoint server(library);
        ClientObjectEndpoint client(library);
        const std::string name = server.Prepare();
        ASSERT_FALSE(name.empty());
        ASSERT_TRUE(client.Connect(name, kEventTimeoutMs));
        ASSERT_TRUE(server.Connect(name, kEventTimeoutMs));
        EXPECT_EQ(server.Send(SequencedPayload::Make(0, 1000)), 1);
        EXPECT_EQ(client.Send(SequencedPayload::Make(0, 1000)), 1);
        EXPECT_TRUE(PumpUntil(
            [&] {
                return server.Log().Tracker().Received() == 1 &&
                       client.Log().Tracker().Received() == 1;
            },
            kEventTimeoutMs));
        client.ClosePipe();
        EXPECT_TRUE(PumpUntil(
            [&] {
                return server.Log().Count(HostEventLog::kDisconnected) == 1 &&
                       client.Log().Count(HostEventLog::kDisconnected) == 1;
            },
            kEventTimeoutMs));
        server.Release();
        client.Release();
    }
    // Worker threads that hold the module let go of it as they end.
    EXPECT_TRUE(PumpUntil([] { return GetModuleHandleA(kDll) == nullptr; }, kEventTimeoutMs));
}

// What a bare load and unload costs by itself: under Wine any DLL with the static runtime keeps
// two handles and some heap per load (an empty one does the same), which is not the library's.
ResourceSample BareLoadCost() {
    const ResourceSample before = ResourceProbe::Take();
    FreeLibrary(LoadLibraryA(kDll));
    const ResourceSample after = ResourceProbe::Take();
    ResourceSample cost;
    cost.handles = after.handles - before.handles;
    cost.heapBytes = after.heapBytes - before.heapBytes;
    return cost;
}

TEST(DllLifetime, LoadConnectReleaseUnloadCyclesLeaveNothingBehind) {
    ContractCycle(); // first use: loader state, window classes of the runtime
    ContractCycle();
    const ResourceSample loadCost = BareLoadCost();
    const ResourceSample before = ResourceProbe::Take();
    const int cycles = Cycles(50, 8);
    for (int i = 0; i < cycles && !HasFatalFailure(); ++i)
        ContractCycle();
    const ResourceSample after = ResourceProbe::Take();
    std::printf("%d DLL cycles: handles %u -> %u, windows %u -> %u, USER objects %u -> %u, heap "
                "%llu -> %llu bytes (a bare load costs %u handles, %llu bytes)\n",
                cycles, before.handles, after.handles, before.windows, after.windows,
                before.userObjects, after.userObjects,
                static_cast<unsigned long long>(before.heapBytes),
                static_cast<unsigned long long>(after.heapBytes), loadCost.handles,
                static_cast<unsigned long long>(loadCost.heapBytes));
    EXPECT_LE(after.handles, before.handles + cycles * loadCost.handles + kHandleSlack);
    EXPECT_LE(after.windows, before.windows);
    EXPECT_LE(after.userObjects, before.userObjects);
    EXPECT_LE(after.heapBytes, before.heapBytes + cycles * loadCost.heapBytes + kHeapSlack);
}

// The host process unloads the DLL with its object connected and never released, sends once
// more, and exits: it ends cleanly and in time, and the peer hears the message and then the end.
TEST(DllLifetime, FreeLibraryWhileConnectedThenExitEndsTheConnectionCleanly) {
    for (const bool hostIsServer : {false, true}) {
        SCOPED_TRACE(hostIsServer ? "host is the server" : "host is the client");
        std::unique_ptr<PeerProgram> host, peer;
        if (hostIsServer) {
            const std::string nameFile = "early_unload_" + std::to_string(GetCurrentProcessId());
            DeleteFileA(nameFile.c_str());
            host.reset(new PeerProgram("early_unload_host", {"server", nameFile}));
            std::string name;
            ASSERT_TRUE(
                PumpUntil([&] { return bool(std::ifstream(nameFile) >> name); }, kEventTimeoutMs));
            DeleteFileA(nameFile.c_str());
            peer.reset(new PeerProgram(
                {kPipePathPrefix + name, "open", "5000", "greet", "sink", "1", "gone", "20000"}));
        } else {
            const std::string name = TestPipeName().shortName;
            NamedEvent listening;
            peer.reset(
                new PeerProgram({kPipePathPrefix + name, "listen", "ready", listening.Name(),
                                 "accept", "10000", "expectgreet", "sink", "1", "gone", "20000"}));
            ASSERT_TRUE(listening.Wait(kEventTimeoutMs));
            host.reset(new PeerProgram("early_unload_host", {"client", name}));
        }
        EXPECT_EQ(host->Wait(20000), 0) << "the host crashed, hung or lost its object";
        EXPECT_EQ(peer->Wait(20000), 0) << "the peer missed the message or the end";
    }
}

} // namespace
