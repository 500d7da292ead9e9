// The client end of the cross-process tests, a host that knows only the public header and the
// DLL. It connects to the short name it is given, echoes every message, and obeys two words:
//   "close"  closes the pipe, waits for its OnDisconnected, releases and exits 0;
//   "exit"   ends the process at once, its object still connected and registered (exit 3).
// Exit codes: 0 as above, 2 connect failed, 4 the server went away, 9 nothing happened in time.
#include "MessagePump.h"
#include "ProcMsgLibrary.h"

#include <cstdlib>
#include <string>

namespace {

class EchoObserver : public IClientProcMsgObjectEventHandler {
  public:
    bool closing = false, disconnected = false;

    void OnConnected(IClientProcMsgObject*) override {}
    void OnConnectFailed(IClientProcMsgObject*, ProcMsgResult) override {}
    void OnDisconnected(IClientProcMsgObject*) override { disconnected = true; }
    void OnReceive(IClientProcMsgObject* client, int32_t length, const void* data) override {
        const std::string text(static_cast<const char*>(data), size_t(length));
        if (text == "exit")
            ExitProcess(3);
        if (text == "close") {
            closing = true;
            client->ClosePipe();
            return;
        }
        client->SendData(length, data);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 1;
    ProcMsgLibrary library;
    if (!library.Loaded())
        return 1;
    IClientProcMsgObject* client = library.CreateClient();
    EchoObserver observer;
    client->Init();
    client->AddEvent(&observer);
    int code = 2;
    if (client->Connect(argv[1]) == 1)
        code = PumpUntil([&] { return observer.disconnected; }, 20000) ? (observer.closing ? 0 : 4)
                                                                       : 9;
    library.ReleaseClient(client);
    PumpFor(0);
    return code;
}
