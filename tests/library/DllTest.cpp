// The DLL as a host loads it: its exports, and what loading and unloading leave behind.
#include "ForgedMessages.h"
#include "HelperWindows.h"
#include "MessagePump.h"
#include "ProcMsgLibrary.h"
#include "RawPipe.h"
#include "win32/UniqueHandle.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

const char kDll[] = "VexlorProcMsgHelper.dll";

TEST(DllExportTest, EachFunctionIsExportedByNameAndByItsOrdinal) {
    HMODULE dll = LoadLibraryA(kDll);
    ASSERT_NE(dll, nullptr);
    const char* names[] = {"CreateServerProcMsgObject", "CreateClientProcMsgObject",
                           "ReleaseServerProcMsgObject", "ReleaseClientProcMsgObject"};
    for (int ordinal = 1; ordinal <= 4; ++ordinal) {
        SCOPED_TRACE(names[ordinal - 1]);
        FARPROC byName = GetProcAddress(dll, names[ordinal - 1]);
        EXPECT_NE(byName, nullptr);
        EXPECT_EQ(GetProcAddress(dll, MAKEINTRESOURCEA(ordinal)), byName);
    }
    EXPECT_EQ(GetProcAddress(dll, MAKEINTRESOURCEA(5)), nullptr);

    const auto* base = reinterpret_cast<const uint8_t*>(dll);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    EXPECT_STREQ(reinterpret_cast<const char*>(base + exports->Name), kDll);
    EXPECT_EQ(exports->Base, 1u);
    EXPECT_EQ(exports->NumberOfFunctions, 4u);
    EXPECT_EQ(exports->NumberOfNames, 4u);
    FreeLibrary(dll);
}

class Observer : public IServerProcMsgObjectEventHandler, public IClientProcMsgObjectEventHandler {
  public:
    bool serverConnected = false, clientConnected = false;
    int disconnected = 0;
    IServerProcMsgObject* server = nullptr;
    std::string serverGot, clientGot;

    void OnConnected(IServerProcMsgObject* o) override {
        server = o;
        serverConnected = true;
    }
    void OnConnectFailed(IServerProcMsgObject*, ProcMsgResult) override {}
    void OnDisconnected(IServerProcMsgObject*) override { ++disconnected; }
    void OnReceive(IServerProcMsgObject*, int32_t n, const void* d) override {
        serverGot.assign(static_cast<const char*>(d), size_t(n));
    }
    void OnConnected(IClientProcMsgObject*) override { clientConnected = true; }
    void OnConnectFailed(IClientProcMsgObject*, ProcMsgResult) override {}
    void OnDisconnected(IClientProcMsgObject*) override { ++disconnected; }
    void OnReceive(IClientProcMsgObject*, int32_t n, const void* d) override {
        clientGot.assign(static_cast<const char*>(d), size_t(n));
    }
};

// A server and a client object of one loaded library, connected to each other in this process
// when the test asks for it.
struct Pair {
    explicit Pair(ProcMsgLibrary& library) : library(library) {
        server = library.CreateServer();
        client = library.CreateClient();
        server->Init();
        client->Init();
        server->AddEvent(&observer);
        client->AddEvent(&observer);
    }

    void Connect() {
        char name[32] = {};
        ASSERT_EQ(server->CreatePipe(name, sizeof name), ProcMsgOk);
        ASSERT_EQ(server->WaitConnect(), 1);
        ASSERT_EQ(client->Connect(name), 1);
        ASSERT_TRUE(PumpUntil([&] { return observer.serverConnected; }, 10000));
    }

    void Exchange() {
        ASSERT_EQ(server->SendData(4, "ping"), ProcMsgOk);
        ASSERT_EQ(client->SendData(4, "pong"), ProcMsgOk);
        ASSERT_TRUE(PumpUntil(
            [&] { return observer.serverGot == "pong" && observer.clientGot == "ping"; }, 10000));
    }

    // The host's contract: release, then dispatch the queued releases.
    void Release() {
        library.ReleaseServer(server);
        library.ReleaseClient(client);
        PumpFor(0);
    }

    ProcMsgLibrary& library;
    Observer observer;
    IServerProcMsgObject* server;
    IClientProcMsgObject* client;
};

TEST(DllObjectTest, ObserversGetThePointerTheCreateFunctionReturned) {
    ProcMsgLibrary library;
    ASSERT_TRUE(library.Loaded());
    Pair pair(library);
    pair.server->FireConnected();
    EXPECT_EQ(pair.observer.server, pair.server);
    pair.Release();
}

// Another process of the desktop may post anything to the library's windows: a host whose pair is
// connected neither crashes nor hears anything from forged messages, and goes on as before.
TEST(DllObjectTest, ForgedMessagesToThePipeWindowsDeliverNothing) {
    ProcMsgLibrary library;
    ASSERT_TRUE(library.Loaded());
    Pair pair(library);
    pair.Connect();
    ASSERT_GT(PostForgedPipeMessages(), 0);
    PumpFor(200);
    EXPECT_EQ(pair.observer.disconnected, 0);
    EXPECT_TRUE(pair.observer.serverGot.empty());
    EXPECT_TRUE(pair.observer.clientGot.empty());
    EXPECT_EQ(pair.server->IsConnected(), 1);
    EXPECT_EQ(pair.client->IsConnected(), 1);
    pair.Exchange();
    EXPECT_EQ(pair.observer.disconnected, 0);
    pair.Release();
}

int ThreadCount() {
    // INVALID_HANDLE_VALUE on failure, as a file.
    const UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more;
         more = Thread32Next(snapshot.Get(), &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    return count;
}

// Bytes in use on every heap of the process.
size_t HeapBytesInUse() {
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    size_t bytes = 0;
    for (DWORD i = 0; i < count && i < 64; ++i) {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                bytes += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return bytes;
}

// Heap that one load and unload of the DLL costs the process by itself: the static C++
// runtime inside it keeps a fixed amount (under Wine, i686) that unloading does not return.
size_t BareLoadCost() {
    const size_t before = HeapBytesInUse();
    FreeLibrary(LoadLibraryA(kDll));
    return HeapBytesInUse() - before;
}

// Handles that one load and unload of the DLL costs the process by itself: Wine's loader keeps
// two for every load of a library of ours, with no object made.
DWORD BareLoadHandleCost() {
    const DWORD before = ProcessHandleCount();
    FreeLibrary(LoadLibraryA(kDll));
    return ProcessHandleCount() - before;
}

// One host run along the contract: load, use, release, dispatch the releases, unload.
void ContractCycle(bool connect) {
    {
        ProcMsgLibrary library;
        ASSERT_TRUE(library.Loaded());
        Pair pair(library);
        if (connect) {
            pair.Connect();
            pair.Exchange();
        }
        pair.Release();
    }
    EXPECT_EQ(GetModuleHandleA(kDll), nullptr);
    EXPECT_EQ(HelperWindowsOfThisProcess(), 0);
}

class DllUnloadTest : public ::testing::TestWithParam<bool> {};

TEST_P(DllUnloadTest, TheContractPathLeavesNothingBehind) {
    // The first cycle pays for what the process keeps once: runtime and loader state.
    ContractCycle(GetParam());
    const size_t loadCost = BareLoadCost();
    const int threads = ThreadCount();
    const DWORD handleLoadCost = BareLoadHandleCost();
    ASSERT_GT(ProcessHandleCount(), 0u) << "a count that sees no handle proves nothing";
    const DWORD guiObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    // No SCOPED_TRACE here: its first use starts a thread of the test framework's own.
    for (int cycle = 0; cycle < 5; ++cycle) {
        const DWORD handlesBefore = ProcessHandleCount();
        const size_t heapBefore = HeapBytesInUse();
        ContractCycle(GetParam());
        // A thread that has ended may still be counted for a moment.
        EXPECT_TRUE(PumpUntil([&] { return ThreadCount() == threads; }, 5000)) << cycle;
        EXPECT_EQ(ProcessHandleCount() - handlesBefore, handleLoadCost) << cycle;
        EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), guiObjects) << cycle;
        EXPECT_EQ(HeapBytesInUse() - heapBefore, loadCost) << cycle;
    }
}

INSTANTIATE_TEST_SUITE_P(IdleAndConnected, DllUnloadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ConnectedPair" : "IdleObjects";
                         });

// A host that unloads too early: its objects keep the library, and their threads the code they
// run, until the process exits; that exit, with everything still connected, is clean.
TEST(DllEarlyUnloadTest, FreeLibraryWithLiveObjectsLeavesThemWorking) {
    IServerProcMsgObject* server = nullptr;
    IClientProcMsgObject* client = nullptr;
    Observer* observer = nullptr;
    {
        ProcMsgLibrary library;
        ASSERT_TRUE(library.Loaded());
        // Never released: the objects and their observer live until the process exits.
        Pair* pair = new Pair(library);
        pair->Connect();
        server = pair->server;
        client = pair->client;
        observer = &pair->observer;
    }
    EXPECT_NE(GetModuleHandleA(kDll), nullptr) << "the live objects hold the library";
    PumpFor(100);
    EXPECT_EQ(server->IsConnected(), 1);
    EXPECT_EQ(client->SendData(5, "still"), ProcMsgOk);
    EXPECT_TRUE(PumpUntil([&] { return observer->serverGot == "still"; }, 10000));
}

// Unloaded from a thread that does not own the helper window: the window is made harmless and
// closed by its own thread, and the next load works as the first did.
TEST(DllForeignThreadUnloadTest, TheHelperWindowIsClosedByItsThreadAndALaterLoadWorks) {
    HMODULE dll = LoadLibraryA(kDll);
    ASSERT_NE(dll, nullptr);
    std::thread([dll] { FreeLibrary(dll); }).join();
    EXPECT_EQ(GetModuleHandleA(kDll), nullptr);
    EXPECT_TRUE(PumpUntil([] { return HelperWindowsOfThisProcess() == 0; }, 5000));

    {
        ProcMsgLibrary library;
        ASSERT_TRUE(library.Loaded());
        Pair pair(library);
        pair.Release();
        // A release that was not carried out would still hold the library.
    }
    EXPECT_EQ(GetModuleHandleA(kDll), nullptr);
}

// A host that frees the library once too often while an object is registered: the detach
// tears the object down itself.
TEST(DllOverReleaseTest, DetachTearsDownWhatIsStillRegistered) {
    HMODULE dll = LoadLibraryA(kDll);
    ASSERT_NE(dll, nullptr);
    auto create = reinterpret_cast<CreateServerProcMsgObjectFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(dll, "CreateServerProcMsgObject")));
    IServerProcMsgObject* server = create();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->Init(), 1);
    FreeLibrary(dll);
    EXPECT_NE(GetModuleHandleA(kDll), nullptr) << "the object's reference keeps it";
    FreeLibrary(dll);
    EXPECT_EQ(GetModuleHandleA(kDll), nullptr);
    EXPECT_EQ(HelperWindowsOfThisProcess(), 0);
}

} // namespace
