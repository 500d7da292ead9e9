// A host that links VexlorProcMsgHelper.dll at load time through its import library and uses
// nothing but the public header: a server and a client in one process connect, and one message
// travels each way. It needs no C or C++ runtime, so the same file is built by mingw-w64 and by
// a compiler in MSVC mode with no runtime at all. Exit code 0 when both messages arrived intact.
#include <VexlorProcMsgHelper.h>
#include <VexlorProcMsgHelperVersion.h>

#include <stdint.h>

#include "HostSystemCalls.h"

namespace {

const uint32_t kBoundMs = 20000;

void Print(const char* text) {
    uint32_t length = 0;
    while (text[length])
        ++length;
    uint32_t written = 0;
    WriteFile(GetStdHandle(HOST_STD_OUTPUT), text, length, &written, nullptr);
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
        HostMsg msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, HOST_PEEK_REMOVE))
            DispatchMessageA(&msg);
        if (*flag)
            return true;
        if (GetTickCount() - start > boundMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, 0, 50, HOST_WAKE_ALL_INPUT);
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
