// The main process of the demo: creates the pipe, starts the game process with the short pipe
// name on its command line, and trades messages with it. Any process of the same user could
// take the waiting pipe, so it talks only to the process it started: a client of another
// process id is refused before anything is sent to it.
//   main_host.exe [path of game_host.exe [options put before the pipe name]]
#include "MessageLoop.h"
#include "PrintLine.h"
#include "ProcMsgLibrary.h"

#include <string>

namespace {

class MainObserver : public IServerProcMsgObjectEventHandler {
  public:
    explicit MainObserver(const ProcMsgLibrary& library) : library_(library) {}

    bool connected = false, failed = false, disconnected = false;
    int replies = 0;
    DWORD gameProcessId = 0; // the process this host started

    void OnConnected(IServerProcMsgObject* server) override {
        const uint32_t client = library_.ServerClientProcessId(server);
        if (client != gameProcessId) {
            PrintLine("main: refused process %lu: not the game it started (process %lu)",
                      static_cast<unsigned long>(client),
                      static_cast<unsigned long>(gameProcessId));
            server->ClosePipe();
            failed = true;
            return;
        }
        PrintLine("main: game connected (process %lu)", static_cast<unsigned long>(client));
        connected = true;
    }
    void OnConnectFailed(IServerProcMsgObject* server, ProcMsgResult code) override {
        const ProcMsgResult cause = library_.ServerLastCause(server);
        PrintLine("main: connection failed, code %d: %s", int(code), library_.ResultText(cause));
        failed = true;
    }
    void OnDisconnected(IServerProcMsgObject*) override {
        PrintLine("main: game disconnected");
        disconnected = true;
    }
    void OnReceive(IServerProcMsgObject*, int32_t length, const void* data) override {
        if (!connected)
            return; // a refused client's messages, read before it was refused
        PrintLine("main: received \"%.*s\"", int(length), static_cast<const char*>(data));
        ++replies;
    }

  private:
    const ProcMsgLibrary& library_;
};

void Send(IServerProcMsgObject* server, const std::string& text) {
    PrintLine("main: sending  \"%s\"", text.c_str());
    if (server->SendData(int32_t(text.size()), text.data()) != ProcMsgOk)
        PrintLine("main: send failed");
}

// Starts the game host with the short name as its last argument, sharing this console.
HANDLE StartGameHost(const char* path, const std::string& options, const char* pipeName,
                     DWORD* processId) {
    std::string commandLine = std::string("\"") + path + "\" " + options + pipeName;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    *processId = process.dwProcessId;
    return process.hProcess;
}

} // namespace

int main(int argc, char** argv) {
    const char* gameHost = argc > 1 ? argv[1] : "game_host.exe";
    std::string gameOptions;
    for (int i = 2; i < argc; ++i)
        gameOptions += std::string(argv[i]) + " ";
    ProcMsgLibrary library;
    if (!library.Loaded()) {
        PrintLine("main: cannot load VexlorProcMsgHelper.dll");
        return 1;
    }

    IServerProcMsgObject* server = library.CreateServer();
    MainObserver observer(library);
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
    HANDLE game = StartGameHost(gameHost, gameOptions, pipeName, &observer.gameProcessId);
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
