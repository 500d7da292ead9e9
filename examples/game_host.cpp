// The game process of the demo: connects with the short pipe name it was given, greets the
// main process, answers each message, and hangs up when told "bye".
//   game_host.exe <short pipe name>
#include "MessageLoop.h"
#include "PrintLine.h"
#include "ProcMsgLibrary.h"

#include <string>

namespace {

void Send(IClientProcMsgObject* client, const std::string& text) {
    PrintLine("game: sending  \"%s\"", text.c_str());
    if (client->SendData(int32_t(text.size()), text.data()) != ProcMsgOk)
        PrintLine("game: send failed");
}

class GameObserver : public IClientProcMsgObjectEventHandler {
  public:
    bool disconnected = false;

    void OnConnected(IClientProcMsgObject*) override { PrintLine("game: connected"); }
    void OnConnectFailed(IClientProcMsgObject*, ProcMsgResult code) override {
        PrintLine("game: connection failed, code %d", int(code));
    }
    void OnDisconnected(IClientProcMsgObject*) override {
        PrintLine("game: disconnected");
        disconnected = true;
    }
    // Answering from inside the call is fine: everything runs on this thread.
    void OnReceive(IClientProcMsgObject* client, int32_t length, const void* data) override {
        const std::string text(static_cast<const char*>(data), size_t(length));
        PrintLine("game: received \"%s\"", text.c_str());
        if (text == "bye")
            client->ClosePipe();
        else
            Send(client, "game got \"" + text + "\"");
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintLine("usage: game_host <short pipe name>");
        return 2;
    }
    ProcMsgLibrary library;
    if (!library.Loaded()) {
        PrintLine("game: cannot load VexlorProcMsgHelper.dll");
        return 1;
    }

    IClientProcMsgObject* client = library.CreateClient();
    GameObserver observer;
    client->Init();
    client->AddEvent(&observer);
    bool ok = client->Connect(argv[1]) == 1;
    if (ok) {
        Send(client, "hello from the game");
        ok = RunMessagesUntil([&] { return observer.disconnected; }, 30000);
    }

    library.ReleaseClient(client);
    DispatchQueuedMessages();
    return ok ? 0 : 1;
}
