// A host that links VexlorProcMsgHelper.dll at load time through its import library and uses
// nothing but the public header: a server and a client in one process connect, and one message
// travels each way. It needs no C or C++ runtime, so the same file is built by mingw-w64 and by
// a compiler in MSVC mode with no runtime at all. Exit code 0 when both messages arrived intact.
#include <VexlorProcMsgHelper.h>
#include <VexlorProcMsgHelperVersion.h>

#include <stdint.h>

// The few system calls this host makes, declared here: an MSVC-mode build has no SDK headers.
extern "C" {
struct ConsumerMsg {
    void* window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    uint32_t time;
    int32_t x;
    int32_t y;
    uint32_t spare[2];
};
__declspec(dllimport) void* __stdcall GetStdHandle(uint32_t which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, uint32_t length,
                                              uint32_t* written, void* overlapped);
__declspec(dllimport) uint32_t __stdcall GetTickCount(void);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(uint32_t code);
__declspec(dllimport) int __stdcall PeekMessageA(ConsumerMsg* msg, void* window, uint32_t first,
                                                 uint32_t last, uint32_t remove);
__declspec(dllimport) intptr_t __stdcall DispatchMessageA(const ConsumerMsg* msg);
__declspec(dllimport) uint32_t
    __stdcall MsgWaitForMultipleObjects(uint32_t count, void* const* handles, int waitAll,
                                        uint32_t ms, uint32_t wakeMask);
}

namespace {

const uint32_t kStdOutput = static_cast<uint32_t>(-11);
const uint32_t kPeekRemove = 1;
const uint32_t kWakeAllInput = 0x04FF;
const uint32_t kBoundMs = 20000;

void Print(const char* text) {
    uint32_t length = 0;
    while (text[length])
        ++length;
    uint32_t written = 0;
    WriteFile(GetStdHandle(kStdOutput), text, length, &written, nullptr);
}

// What one end saw; kept as plain flags, the checks run on the host thread after the pump.
struct EndLog {
    int connected = 0;
    int failed = 0;
    int received = 0;
    int intact = 0;
};

bool SameBytes(const void* a, const char* b, int32_t length) {
    const char* bytes = static_cast<const char*>(a);
    for (int32_t i = 0; i < length; ++i)
        if (bytes[i] != b[i])
            return false;
    return true;
}

const char kToServer[] = "hello from the game process";
const char kToClient[] = "hello from the main process";

// One observer shape for both ends: Handler is the observer interface, Object the end it hears
// from, and `expected` the message that end should receive.
template <class Handler, class Object, const char* expected, int32_t expectedLength>
class EndObserver : public Handler {
  public:
    EndLog log;
    void OnConnected(Object*) override { ++log.connected; }
    void OnConnectFailed(Object*, ProcMsgResult) override { ++log.failed; }
    void OnDisconnected(Object*) override {}
    void OnReceive(Object*, int32_t length, const void* data) override {
        ++log.received;
        if (length == expectedLength && SameBytes(data, expected, length))
            ++log.intact;
    }
};

using ServerObserver = EndObserver<IServerProcMsgObjectEventHandler, IServerProcMsgObject,
                                   kToServer, sizeof kToServer>;
using ClientObserver = EndObserver<IClientProcMsgObjectEventHandler, IClientProcMsgObject,
                                   kToClient, sizeof kToClient>;

// At namespace scope, as a game keeps its observers: with the interfaces' destructors defaulted,
// an observer is constant-initialised and trivially destructible, so a host without a C runtime
// needs neither a constructor run nor an atexit entry for it.
static_assert(__has_trivial_destructor(ServerObserver), "observers need no destructor call");
static_assert(__has_trivial_destructor(ClientObserver), "observers need no destructor call");
ServerObserver serverObserver;
ClientObserver clientObserver;

// Dispatches the host thread's messages until *flag is set or boundMs have passed.
bool PumpUntil(const int* flag, uint32_t boundMs = kBoundMs) {
    const uint32_t start = GetTickCount();
    for (;;) {
        ConsumerMsg msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, kPeekRemove))
            DispatchMessageA(&msg);
        if (*flag)
            return true;
        if (GetTickCount() - start > boundMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, 0, 50, kWakeAllInput);
    }
}

int Fail(const char* what) {
    Print("host: FAILED: ");
    Print(what);
    Print("\n");
    return 1;
}

int Exchange() {
    Print("host: VexlorProcMsgHelper " VEXLOR_PROC_MSG_HELPER_VERSION_STRING "\n");
    IServerProcMsgObject* server = CreateServerProcMsgObject();
    IClientProcMsgObject* client = CreateClientProcMsgObject();
    if (!server || !client)
        return Fail("no objects");
    server->Init();
    server->AddEvent(&serverObserver);
    client->Init();
    client->AddEvent(&clientObserver);

    char name[32];
    if (server->CreatePipe(name, sizeof name) != ProcMsgOk)
        return Fail("CreatePipe");
    if (!server->WaitConnect())
        return Fail("WaitConnect");
    if (!client->Connect(name) || !clientObserver.log.connected)
        return Fail("client Connect");
    if (!PumpUntil(&serverObserver.log.connected))
        return Fail("server OnConnected");

    if (client->SendData(sizeof kToServer, kToServer) != ProcMsgOk)
        return Fail("client SendData");
    if (!PumpUntil(&serverObserver.log.received) || !serverObserver.log.intact)
        return Fail("message to the server");
    if (server->SendData(sizeof kToClient, kToClient) != ProcMsgOk)
        return Fail("server SendData");
    if (!PumpUntil(&clientObserver.log.received) || !clientObserver.log.intact)
        return Fail("message to the client");

    const int sawFailure = serverObserver.log.failed + clientObserver.log.failed;
    int released = ReleaseClientProcMsgObject(client) && ReleaseServerProcMsgObject(server);
    const int never = 0;
    PumpUntil(&never, 300); // dispatches the releases
    if (!released || sawFailure)
        return Fail("release, or an OnConnectFailed");
    Print("host: exchange complete\n");
    return 0;
}

} // namespace

// Ends the process, not just this thread: the library's worker threads would keep it alive
// in a host without a C runtime, whose entry point returns to nothing but ExitThread.
int main() {
    ExitProcess(static_cast<uint32_t>(Exchange()));
}
