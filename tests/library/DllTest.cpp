// The DLL as a host loads it: its exports, and what loading and unloading leave behind.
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
    const uint64_t loadCost = BareLoadCost();
    const uint32_t threads = ResourceProbe::Threads();
    const DWORD handleLoadCost = BareLoadHandleCost();
    ASSERT_GT(ProcessHandleCount(), 0u) << "a count that sees no handle proves nothing";
    const DWORD guiObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    // No SCOPED_TRACE here: its first use starts a thread of the test framework's own.
    for (int cycle = 0; cycle < 5; ++cycle) {
        const DWORD handlesBefore = ProcessHandleCount();
        const uint64_t heapBefore = ResourceProbe::HeapBytes();
        ContractCycle(GetParam());
        // A thread that has ended may still be counted for a moment.
        EXPECT_TRUE(PumpUntil([&] { return ResourceProbe::Threads() == threads; }, 5000)) << cycle;
        EXPECT_EQ(ProcessHandleCount() - handlesBefore, handleLoadCost) << cycle;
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
    std::vector<ProcMsgResult> clientFailures;

    void OnConnected(IServerProcMsgObject*) override { ++serverOutcomes; }
    void OnConnectFailed(IServerProcMsgObject*, ProcMsgResult) override { ++serverOutcomes; }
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
