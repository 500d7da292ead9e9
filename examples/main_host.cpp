// The main process of the demo: creates the pipe, starts the game process with the short pipe
// name on its command line, and trades messages with it.
//   main_host.exe [path of game_host.exe]
#include "MessageLoop.h"
#include "PrintLine.h"
#include "ProcMsgLibrary.h"

#include <string>

namespace {

class MainObserver : public IServerProcMsgObjectEventHandler {
  public:
    bool connected = false, failed = false, disconnected = false;
    int replies = 0;

    void OnConnected(IServerProcMsgObject*) override {
        PrintLine("main: game connected");
        connected = true;
    }
    void OnConnectFailed(IServerProcMsgObject*, ProcMsgResult code) override {
        PrintLine("main: connection failed, code %d", int(code));
        failed = true;
    }
    void OnDisconnected(IServerProcMsgObject*) override {
        PrintLine("main: game disconnected");
        disconnected = true;
    }
    void OnReceive(IServerProcMsgObject*, int32_t length, const void* data) override {
        PrintLine("main: received \"%.*s\"", int(length), static_cast<const char*>(data));
        ++replies;
    }
};

void Send(IServerProcMsgObject* server, const std::string& text) {
    PrintLine("main: sending  \"%s\"", text.c_str());
    if (server->SendData(int32_t(text.size()), text.data()) != ProcMsgOk)
        PrintLine("main: send failed");
}

// Starts the game host with the short name as its argument, sharing this console.
HANDLE StartGameHost(const char* path, const char* pipeName) {
    std::string commandLine = std::string("\"") + path + "\" " + pipeName;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

} // namespace

int main(int argc, char** argv) {
    const char* gameHost = argc > 1 ? argv[1] : "game_host.exe";
    ProcMsgLibrary library;
    if (!library.Loaded()) {
        PrintLine("main: cannot load VexlorProcMsgHelper.dll");
        return 1;
    }

    IServerProcMsgObject* server = library.CreateServer();
    MainObserver observer;
    server->Init();
    server->AddEvent(&observer);
    char pipeName[32] = {};
    const ProcMsgResult created = server->CreatePipe(pipeName, sizeof pipeName);
    if (created != ProcMsgOk) {
        PrintLine("main: CreatePipe failed, code %d", int(created));
        return 1;
    }
    server->WaitConnect();
    PrintLine("main: pipe \"%s\" ready, starting the game", pipeName);
    HANDLE game = StartGameHost(gameHost, pipeName);
    if (!game) {
        PrintLine("main: cannot start %s", gameHost);
        return 1;
    }

    bool ok = RunMessagesUntil([&] { return observer.connected || observer.failed; }, 40000) &&
              observer.connected;
    if (ok) {
        // The game greets first, then answers each of these; "bye" asks it to hang up.
        Send(server, "hello from main");
        Send(server, "what is your frame rate?");
        ok = RunMessagesUntil([&] { return observer.replies >= 3; }, 10000);
        Send(server, "bye");
        ok = RunMessagesUntil([&] { return observer.disconnected; }, 10000) && ok;
    }

    library.ReleaseServer(server);
    DispatchQueuedMessages();
    DWORD gameExit = 1;
    if (WaitForSingleObject(game, 10000) == WAIT_OBJECT_0)
        GetExitCodeProcess(game, &gameExit);
    CloseHandle(game);
    PrintLine("main: done, %s", ok && gameExit == 0 ? "exchange complete" : "exchange FAILED");
    return ok && gameExit == 0 ? 0 : 1;
}
