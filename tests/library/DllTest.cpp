// The DLL as a host loads it: its exports, and what loading and unloading leave behind.
#include "ChildProcess.h"
#include "ForgedMessages.h"
#include "HelperWindows.h"
#include "MessagePump.h"
#include "ProcMsgLibrary.h"
#include "RawPipe.h"
#include "ResourceProbe.h"
#include "VexlorProcMsgHelperVersion.h"
#include "WindowRefusal.h"
#include "win32/UniqueHandle.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>
#include <winver.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kDll[] = "VexlorProcMsgHelper.dll";

// The exports in ordinal order, from ordinal 1: the four of the objects, then the flat API.
const char* const kExports[] = {
    "CreateServerProcMsgObject",
    "CreateClientProcMsgObject",
    "ReleaseServerProcMsgObject",
    "ReleaseClientProcMsgObject",
    "ProcMsgResultText",
    "ProcMsgServerInit",
    "ProcMsgServerCreatePipe",
    "ProcMsgServerWaitConnect",
    "ProcMsgServerClosePipe",
    "ProcMsgServerIsConnected",
    "ProcMsgServerSendData",
    "ProcMsgServerAddCallbacks",
    "ProcMsgServerRemoveCallbacks",
    "ProcMsgServerFireConnected",
    "ProcMsgServerFireConnectFailed",
    "ProcMsgServerFireReceive",
    "ProcMsgServerFireDisconnected",
    "ProcMsgServerLastCause",
    "ProcMsgServerClientProcessId",
    "ProcMsgClientInit",
    "ProcMsgClientConnect",
    "ProcMsgClientClosePipe",
    "ProcMsgClientIsConnected",
    "ProcMsgClientSendData",
    "ProcMsgClientAddCallbacks",
    "ProcMsgClientRemoveCallbacks",
    "ProcMsgClientLastCause",
    "ProcMsgClientServerProcessId",
};
constexpr int kExportCount = int(sizeof kExports / sizeof kExports[0]);

TEST(DllExportTest, EachFunctionIsExportedByNameAndByItsOrdinal) {
    HMODULE dll = LoadLibraryA(kDll);
    ASSERT_NE(dll, nullptr);
    std::string expectedOrdinals;
    for (int ordinal = 1; ordinal <= kExportCount; ++ordinal) {
        SCOPED_TRACE(kExports[ordinal - 1]);
        FARPROC byName = GetProcAddress(dll, kExports[ordinal - 1]);
        EXPECT_NE(byName, nullptr);
        EXPECT_EQ(GetProcAddress(dll, MAKEINTRESOURCEA(ordinal)), byName);
        expectedOrdinals += std::to_string(ordinal) + " ";
    }
    EXPECT_EQ(GetProcAddress(dll, MAKEINTRESOURCEA(kExportCount + 1)), nullptr);

    const auto* base = reinterpret_cast<const uint8_t*>(dll);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    EXPECT_STREQ(reinterpret_cast<const char*>(base + exports->Name), kDll);
    // Exactly the listed ordinals lead to code. GNU ld starts the table at ordinal 1; lld 14
    // starts it at 0 and leaves that slot empty, which no import can name.
    const auto* functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
    std::string used;
    for (DWORD i = 0; i < exports->NumberOfFunctions; ++i)
        if (functions[i] != 0)
            used += std::to_string(exports->Base + i) + " ";
    EXPECT_EQ(used, expectedOrdinals);
    EXPECT_EQ(exports->NumberOfNames, DWORD(kExportCount));
    FreeLibrary(dll);
}

// What Explorer's properties and installers read: the version resource carries the project's
// version, in numbers and in words, under the DLL's own file name.
TEST(DllVersionTest, VersionResourceCarriesTheProjectVersionAndTheFileName) {
    HMODULE dll = LoadLibraryA(kDll);
    ASSERT_NE(dll, nullptr);
    char path[MAX_PATH];
    const DWORD pathLength = GetModuleFileNameA(dll, path, sizeof path);
    FreeLibrary(dll);
    ASSERT_GT(pathLength, 0u);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof *fixed);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const DWORD high =
        (VEXLOR_PROC_MSG_HELPER_VERSION_MAJOR << 16) | VEXLOR_PROC_MSG_HELPER_VERSION_MINOR;
    const DWORD low = VEXLOR_PROC_MSG_HELPER_VERSION_PATCH << 16;
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_DLL));

    struct Field {
        const char* name;
        const char* value; // nullptr: any text that is not empty
    };
    const Field fields[] = {{"FileVersion", VEXLOR_PROC_MSG_HELPER_VERSION_STRING},
                            {"ProductVersion", VEXLOR_PROC_MSG_HELPER_VERSION_STRING},
                            {"OriginalFilename", kDll},
                            {"ProductName", "VexlorProcMsgHelper"},
                            {"FileDescription", nullptr},
                            {"LegalCopyright", nullptr}};
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        const std::string key = std::string("\\StringFileInfo\\040904B0\\") + field.name;
        char* text = nullptr;
        UINT textLength = 0;
        ASSERT_TRUE(VerQueryValueA(block.data(), key.c_str(), reinterpret_cast<void**>(&text),
                                   &textLength));
        ASSERT_NE(text, nullptr);
        if (field.value)
            EXPECT_STREQ(text, field.value);
        else
            EXPECT_GT(std::strlen(text), 0u);
    }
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
        Listen();
        Join();
    }

    // The server waits for the client.
    void Listen() {
        ASSERT_EQ(server->CreatePipe(name, sizeof name), ProcMsgOk);
        ASSERT_EQ(server->WaitConnect(), 1);
    }

    void Join() {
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
    char name[32] = {};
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

// What another process of the desktop, or the host itself, can do to the library's windows: a
// pair is connected, a second server waits for its client; then the windows are attacked.
struct Attack {
    const char* name;
    const char* mode; // window_attacker's, or null: the host closes its own thread's windows
    bool leak;        // the attacker also knows the objects' pointers
};

BOOL CALLBACK CloseWindow(HWND window, LPARAM) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    SendMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

std::string Hex(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
    return text;
}

class DllAttackTest : public ::testing::TestWithParam<Attack> {};

TEST_P(DllAttackTest, ChangesNothing) {
    const Attack& attack = GetParam();
    {
        ProcMsgLibrary library;
        ASSERT_TRUE(library.Loaded());
        Pair pair(library), waiting(library);
        pair.Connect();
        pair.Exchange();
        waiting.Listen();
        pair.observer.serverGot.clear();
        pair.observer.clientGot.clear();
        const int windows = LibraryWindowsOfThisProcess();
        ASSERT_EQ(windows, 5) << "helper, two delivery windows, two server windows";

        if (attack.mode) {
            std::string command =
                "window_attacker.exe " + std::to_string(GetCurrentProcessId()) + " " + attack.mode;
            if (attack.leak)
                for (const void* object :
                     {static_cast<const void*>(pair.server), static_cast<const void*>(pair.client),
                      static_cast<const void*>(waiting.server),
                      static_cast<const void*>(waiting.client)})
                    command += " " + Hex(object);
            ChildProcess attacker;
            ASSERT_TRUE(attacker.Start(nullptr, command));
            // Pumping all along: what it posts and sends is handled while it runs.
            ASSERT_TRUE(PumpUntil([&] { return attacker.Wait(0) != -1; }, 60000));
            ASSERT_EQ(attacker.Wait(0), 0) << "the attacker found no window or failed";
        } else {
            EnumThreadWindows(GetCurrentThreadId(), &CloseWindow, 0);
        }
        PumpFor(300);

        EXPECT_EQ(LibraryWindowsOfThisProcess(), windows);
        EXPECT_EQ(pair.observer.disconnected, 0);
        EXPECT_TRUE(pair.observer.serverGot.empty());
        EXPECT_TRUE(pair.observer.clientGot.empty());
        EXPECT_FALSE(waiting.observer.serverConnected);
        EXPECT_EQ(pair.server->IsConnected(), 1);
        EXPECT_EQ(pair.client->IsConnected(), 1);
        pair.Exchange();
        waiting.Join();
        waiting.Exchange();
        EXPECT_EQ(pair.observer.disconnected + waiting.observer.disconnected, 0);
        pair.Release();
        waiting.Release();
    }
    // Every release was carried out: nothing holds the library any more.
    EXPECT_TRUE(PumpUntil([] { return GetModuleHandleA(kDll) == nullptr; }, 5000));
}

const Attack kAttacks[] = {
    {"ForgedWithWhatTheWindowsShow", "forge", false},
    {"ForgedWithTheObjectPointers", "forge", true},
    {"ClosedFromOutside", "close", false},
    {"ClosedByTheHostItself", nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(Attacks, DllAttackTest, ::testing::ValuesIn(kAttacks),
                         [](const ::testing::TestParamInfo<Attack>& info) {
                             return std::string(info.param.name);
                         });

// Both unload orders, an idle or a connected pair: the library goes at once after release,
// dispatch, FreeLibrary; after release, FreeLibrary, dispatch it goes after the dispatch (within
// the next one, and at most 2 s later when the host pumps no more), and nothing crashes.
struct UnloadOrder {
    const char* name;
    bool freeBeforeDispatch;
    bool pumpAfterwards; // the host's loop runs on after the dispatch
    bool connected;
};

class DllUnloadOrderTest : public ::testing::TestWithParam<UnloadOrder> {};

TEST_P(DllUnloadOrderTest, UnloadsAndNothingCrashes) {
    const UnloadOrder& order = GetParam();
    const uint32_t threads = ResourceProbe::Threads();
    auto library = std::make_unique<ProcMsgLibrary>();
    ASSERT_TRUE(library->Loaded());
    auto pair = std::make_unique<Pair>(*library);
    if (order.connected) {
        pair->Connect();
        pair->Exchange();
    }
    library->ReleaseServer(pair->server);
    library->ReleaseClient(pair->client);
    const DWORD start = GetTickCount();
    if (order.freeBeforeDispatch) {
        library.reset();
        EXPECT_NE(GetModuleHandleA(kDll), nullptr) << "the released objects still hold it";
        PumpFor(0);
        if (order.pumpAfterwards) {
            EXPECT_TRUE(PumpUntil([] { return GetModuleHandleA(kDll) == nullptr; }, 5000));
        } else {
            while (GetModuleHandleA(kDll) && GetTickCount() - start < 5000)
                Sleep(10);
            EXPECT_EQ(GetModuleHandleA(kDll), nullptr);
        }
    } else {
        PumpFor(0);
        library.reset();
        EXPECT_EQ(GetModuleHandleA(kDll), nullptr) << "at once";
    }
    std::printf("%s: unloaded %lu ms after the release\n", order.name,
                static_cast<unsigned long>(GetTickCount() - start));
    pair.reset();
    EXPECT_TRUE(PumpUntil([] { return LibraryWindowsOfThisProcess() == 0; }, 5000));
    EXPECT_TRUE(PumpUntil([&] { return ResourceProbe::Threads() == threads; }, 5000));
    // A later load works as the first did.
    ProcMsgLibrary again;
    ASSERT_TRUE(again.Loaded());
    Pair next(again);
    next.Connect();
    next.Exchange();
    next.Release();
}

const UnloadOrder kUnloadOrders[] = {
    {"ReleaseDispatchFreeIdle", false, true, false},
    {"ReleaseDispatchFreeConnected", false, true, true},
    {"ReleaseFreeDispatchIdle", true, true, false},
    {"ReleaseFreeDispatchConnected", true, true, true},
    {"ReleaseFreeDispatchThenNoLoop", true, false, true},
};

INSTANTIATE_TEST_SUITE_P(Orders, DllUnloadOrderTest, ::testing::ValuesIn(kUnloadOrders),
                         [](const ::testing::TestParamInfo<UnloadOrder>& info) {
                             return std::string(info.param.name);
                         });

// A host that releases an object from inside one of its observer calls and then runs a nested
// message loop (a "retry?" box) in which the release is dispatched: the object is torn down only
// after the outermost call has returned, and no observer of it is called once the release has
// been dispatched. The peer sends once more and hangs up after the release, so there is
// something to call.
struct NestedRelease {
    const char* name;
    bool server;    // which object is released; the other one is its peer
    bool onReceive; // released in OnReceive, else in OnDisconnected
};

class NestedReleaser : public IServerProcMsgObjectEventHandler,
                       public IClientProcMsgObjectEventHandler {
  public:
    NestedReleaser(const NestedRelease& c, ProcMsgLibrary& library) : c_(c), library_(library) {}

    IServerProcMsgObject* server = nullptr;
    IClientProcMsgObject* client = nullptr;
    bool released = false, returned = false, peerDisconnected = false;
    int callsAfterRelease = 0;
    std::string serverGot, clientGot;

    void OnConnected(IServerProcMsgObject*) override { Call(true); }
    void OnConnectFailed(IServerProcMsgObject*, ProcMsgResult) override { Call(true); }
    void OnDisconnected(IServerProcMsgObject*) override { Disconnected(true); }
    void OnReceive(IServerProcMsgObject*, int32_t n, const void* d) override {
        Receive(true, std::string(static_cast<const char*>(d), size_t(n)));
    }
    void OnConnected(IClientProcMsgObject*) override { Call(false); }
    void OnConnectFailed(IClientProcMsgObject*, ProcMsgResult) override { Call(false); }
    void OnDisconnected(IClientProcMsgObject*) override { Disconnected(false); }
    void OnReceive(IClientProcMsgObject*, int32_t n, const void* d) override {
        Receive(false, std::string(static_cast<const char*>(d), size_t(n)));
    }

  private:
    // A call for the released object once its release has been asked for and dispatched.
    bool Call(bool isServer) {
        if (isServer != c_.server)
            return true;
        if (released)
            ++callsAfterRelease;
        return !released;
    }

    void Receive(bool isServer, const std::string& text) {
        (isServer ? serverGot : clientGot) = text;
        if (Call(isServer) && c_.onReceive && isServer == c_.server && text == "trigger")
            ReleaseAndPump();
    }

    void Disconnected(bool isServer) {
        if (isServer != c_.server)
            peerDisconnected = true;
        if (Call(isServer) && !c_.onReceive && isServer == c_.server)
            ReleaseAndPump();
    }

    void ReleaseAndPump() {
        if (c_.server)
            library_.ReleaseServer(server);
        else
            library_.ReleaseClient(client);
        // Dispatched first in the nested loop below: it was queued before anything that follows.
        PumpFor(50);
        released = true;
        if (c_.onReceive) {
            // The peer sends once more and hangs up: neither may reach the released object.
            if (c_.server) {
                client->SendData(4, "late");
                client->ClosePipe();
            } else {
                server->SendData(4, "late");
                server->ClosePipe();
            }
        }
        PumpFor(300);
        returned = true;
    }

    NestedRelease c_;
    ProcMsgLibrary& library_;
};

class DllNestedReleaseTest : public ::testing::TestWithParam<NestedRelease> {};

TEST_P(DllNestedReleaseTest, WaitsForTheOutermostCall) {
    const NestedRelease& c = GetParam();
    {
        ProcMsgLibrary library;
        ASSERT_TRUE(library.Loaded());
        NestedReleaser observer(c, library);
        observer.server = library.CreateServer();
        observer.client = library.CreateClient();
        observer.server->Init();
        observer.client->Init();
        observer.server->AddEvent(&observer);
        observer.client->AddEvent(&observer);
        char name[32] = {};
        ASSERT_EQ(observer.server->CreatePipe(name, sizeof name), ProcMsgOk);
        ASSERT_EQ(observer.server->WaitConnect(), 1);
        ASSERT_EQ(observer.client->Connect(name), 1);
        ASSERT_TRUE(PumpUntil([&] { return observer.server->IsConnected() == 1; }, 10000));
        if (c.onReceive) {
            // Sent by the peer; the released object receives it.
            if (c.server)
                ASSERT_EQ(observer.client->SendData(7, "trigger"), ProcMsgOk);
            else
                ASSERT_EQ(observer.server->SendData(7, "trigger"), ProcMsgOk);
        } else if (c.server) {
            observer.client->ClosePipe();
        } else {
            observer.server->ClosePipe();
        }
        ASSERT_TRUE(PumpUntil([&] { return observer.returned; }, 10000));
        PumpFor(200);
        EXPECT_EQ(observer.callsAfterRelease, 0);
        if (c.onReceive) {
            EXPECT_TRUE(PumpUntil([&] { return observer.peerDisconnected; }, 5000))
                << "the peer hears the end of the released object's connection";
        }
        // The peer is released as usual; the released object has gone by now, or the library
        // could not unload.
        if (c.server)
            library.ReleaseClient(observer.client);
        else
            library.ReleaseServer(observer.server);
        PumpFor(0);
    }
    EXPECT_TRUE(PumpUntil([] { return GetModuleHandleA(kDll) == nullptr; }, 5000));
}

const NestedRelease kNestedReleases[] = {
    {"ServerInOnReceive", true, true},
    {"ServerInOnDisconnected", true, false},
    {"ClientInOnReceive", false, true},
    {"ClientInOnDisconnected", false, false},
};

INSTANTIATE_TEST_SUITE_P(Calls, DllNestedReleaseTest, ::testing::ValuesIn(kNestedReleases),
                         [](const ::testing::TestParamInfo<NestedRelease>& info) {
                             return std::string(info.param.name);
                         });

// Heap that one load and unload of the DLL costs the process by itself: the static C++
// runtime inside it keeps a fixed amount (under Wine, i686) that unloading does not return.
uint64_t BareLoadCost() {
    const uint64_t before = ResourceProbe::HeapBytes();
    FreeLibrary(LoadLibraryA(kDll));
    return ResourceProbe::HeapBytes() - before;
}

// Handles that one load and unload of the DLL costs the process by itself: Wine's loader keeps
// two for every load of a library of ours, with no object made.
DWORD BareLoadHandleCost() {
    const DWORD before = ResourceProbe::Handles();
    FreeLibrary(LoadLibraryA(kDll));
    return ResourceProbe::Handles() - before;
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
    const uint64_t loadCost = BareLoadCost();
    const uint32_t threads = ResourceProbe::Threads();
    const DWORD handleLoadCost = BareLoadHandleCost();
    ASSERT_GT(ResourceProbe::Handles(), 0u) << "a count that sees no handle proves nothing";
    const DWORD guiObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    // No SCOPED_TRACE here: its first use starts a thread of the test framework's own.
    for (int cycle = 0; cycle < 5; ++cycle) {
        const DWORD handlesBefore = ResourceProbe::Handles();
        const uint64_t heapBefore = ResourceProbe::HeapBytes();
        ContractCycle(GetParam());
        // A thread that has ended may still be counted for a moment.
        EXPECT_TRUE(PumpUntil([&] { return ResourceProbe::Threads() == threads; }, 5000)) << cycle;
        EXPECT_EQ(ResourceProbe::Handles() - handlesBefore, handleLoadCost) << cycle;
        EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), guiObjects) << cycle;
        EXPECT_EQ(ResourceProbe::HeapBytes() - heapBefore, loadCost) << cycle;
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

class FailureObserver : public IServerProcMsgObjectEventHandler,
                        public IClientProcMsgObjectEventHandler {
  public:
    int serverOutcomes = 0;
    std::vector<ProcMsgResult> serverFailures, clientFailures;

    void OnConnected(IServerProcMsgObject*) override { ++serverOutcomes; }
    void OnConnectFailed(IServerProcMsgObject*, ProcMsgResult code) override {
        ++serverOutcomes;
        serverFailures.push_back(code);
    }
    void OnDisconnected(IServerProcMsgObject*) override {}
    void OnReceive(IServerProcMsgObject*, int32_t, const void*) override {}
    void OnConnected(IClientProcMsgObject*) override {}
    void OnConnectFailed(IClientProcMsgObject*, ProcMsgResult code) override {
        clientFailures.push_back(code);
    }
    void OnDisconnected(IClientProcMsgObject*) override {}
    void OnReceive(IClientProcMsgObject*, int32_t, const void*) override {}
};

// No started attempt whose outcome can never arrive, and no failure reported as success.
TEST(DllWindowRefusalTest, WithoutTheirWindowsWaitConnectAndConnectFailAndSaySo) {
    ProcMsgLibrary library;
    ASSERT_TRUE(library.Loaded());
    FailureObserver observer;
    IServerProcMsgObject* server = library.CreateServer();
    server->Init();
    server->AddEvent(&observer);
    char name[32] = {};
    ASSERT_EQ(server->CreatePipe(name, sizeof name), ProcMsgOk);
    {
        const WindowRefusal refuse("VexlorProcPipeServer");
        EXPECT_EQ(server->WaitConnect(), 0);
    }
    EXPECT_EQ(library.ServerLastCause(server), ProcMsgNoWindow);
    IClientProcMsgObject* client = library.CreateClient();
    client->Init();
    client->AddEvent(&observer);
    {
        const WindowRefusal refuse("VexlorProcPipeGameReceive");
        EXPECT_EQ(client->Connect(name), 0);
    }
    EXPECT_EQ(observer.clientFailures, std::vector<ProcMsgResult>{ProcMsgTransportMissing});
    EXPECT_EQ(library.ClientLastCause(client), ProcMsgNoWindow);
    EXPECT_STREQ(library.ResultText(ProcMsgNoWindow),
                 "no hidden window could be made on this thread");
    EXPECT_EQ(client->IsConnected(), 0);
    PumpFor(200);
    EXPECT_EQ(observer.serverOutcomes, 0);
    EXPECT_EQ(library.ReleaseClient(client), 1);
    EXPECT_EQ(library.ReleaseServer(server), 1);
    PumpFor(0);
}

// A name cut to fit its buffer would be another pipe's, shared by every such server: a buffer too
// small for the whole name gets nothing, and no pipe is made.
TEST(DllCreatePipeTest, ABufferTooSmallForTheWholeNameMakesNoPipe) {
    ProcMsgLibrary library;
    ASSERT_TRUE(library.Loaded());
    FailureObserver observer;
    IServerProcMsgObject* server = library.CreateServer();
    server->Init();
    server->AddEvent(&observer);
    char fits[32] = {};
    ASSERT_EQ(server->CreatePipe(fits, sizeof fits), ProcMsgOk);
    server->ClosePipe();
    // Later names are never shorter: a buffer of the name's length lacks room for its zero.
    const uint32_t nameLength = uint32_t(std::strlen(fits));
    for (uint32_t size : {1u, 4u, 8u, nameLength}) {
        SCOPED_TRACE(size);
        IServerProcMsgObject* other = library.CreateServer();
        other->Init();
        other->AddEvent(&observer);
        char name[32];
        std::memset(name, 'x', sizeof name);
        EXPECT_EQ(other->CreatePipe(name, size), ProcMsgNoPipeName);
        EXPECT_EQ(name[0], 'x') << "nothing is written";
        // No pipe to wait on: the attempt fails at once.
        const int before = observer.serverOutcomes;
        ASSERT_EQ(other->WaitConnect(), 1);
        EXPECT_TRUE(PumpUntil([&] { return observer.serverOutcomes > before; }, 10000));
        EXPECT_EQ(observer.serverFailures.back(), ProcMsgConnectFailed);
        EXPECT_EQ(library.ReleaseServer(other), 1);
    }
    EXPECT_EQ(library.ReleaseServer(server), 1);
    PumpFor(0);
}

TEST(DllWindowRefusalTest, WithoutTheHelperWindowAReleaseIs0) {
    std::unique_ptr<ProcMsgLibrary> library;
    {
        const WindowRefusal refuse("VexlorProcMsgHelper");
        library = std::make_unique<ProcMsgLibrary>();
        ASSERT_EQ(refuse.Refused(), 1) << "the DLL was loaded here first";
    }
    ASSERT_TRUE(library->Loaded());
    IServerProcMsgObject* server = library->CreateServer();
    IClientProcMsgObject* client = library->CreateClient();
    EXPECT_EQ(library->ReleaseServer(server), 0);
    EXPECT_EQ(library->ReleaseClient(client), 0);
    PumpFor(50);
    // Not torn down: the objects still answer, and go when the process ends.
    EXPECT_EQ(server->Init(), 1);
    EXPECT_EQ(client->Init(), 1);
}

} // namespace
