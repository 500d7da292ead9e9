// The main process of the demo: creates the pipe, starts the game process with the short pipe
// name on its command line, and trades messages with it.
//   main_host.exe [path of game_host.exe]
#include "MessageLoop.h"
#include "ProcMsgLibrary.h"

#include <cstdio>
#include <string>

namespace {

class MainObserver : public IServerProcMsgObjectEventHandler {
  public:
    bool connected = false, failed = false, disconnected = false;
    int replies = 0;

    void OnConnected(IServerProcMsgObject*) override {
        std::printf("main: game connected\n");
        connected = true;
    }
    void OnConnectFailed(IServerProcMsgObject*, ProcMsgResult code) override {
        std::printf("main: connection failed, code %d\n", int(code));
        failed = true;
    }
    void OnDisconnected(IServerProcMsgObject*) override {
        std::printf("main: game disconnected\n");
        disconnected = true;
    }
    void OnReceive(IServerProcMsgObject*, int32_t length, const void* data) override {
        std::printf("main: received \"%.*s\"\n", int(length), static_cast<const char*>(data));
        ++replies;
    }
};

void Send(IServerProcMsgObject* server, const std::string& text) {
    std::printf("main: sending  \"%s\"\n", text.c_str());
    if (server->SendData(int32_t(text.size()), text.data()) != ProcMsgOk)
        std::printf("main: send failed\n");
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
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const char* gameHost = argc > 1 ? argv[1] : "game_host.exe";
    ProcMsgLibrary library;
    if (!library.Loaded()) {
        std::printf("main: cannot load VexlorProcMsgHelper.dll\n");
        return 1;
    }

    IServerProcMsgObject* server = library.CreateServer();
    MainObserver observer;
    server->Init();
    server->AddEvent(&observer);
    char pipeName[32] = {};
    const ProcMsgResult created = server->CreatePipe(pipeName, sizeof pipeName);
    if (created != ProcMsgOk) {
        std::printf("main: CreatePipe failed, code %d\n", int(created));
        return 1;
    }
    server->WaitConnect();
    std::printf("main: pipe \"%s\" ready, starting the game\n", pipeName);
    HANDLE game = StartGameHost(gameHost, pipeName);
    if (!game) {
        std::printf("main: cannot start %s\n", gameHost);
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
    std::printf("main: done, %s\n", ok && gameExit == 0 ? "exchange complete" : "exchange FAILED");
    return ok && gameExit == 0 ? 0 : 1;
}
