// The game process of the demo: connects with the short pipe name it was given, greets the
// main process, answers each message, and hangs up when told "bye". With --stub it is a
// launcher stub instead, which starts another copy to do that: a process the main host did not
// start itself, which it refuses.
//   game_host.exe [--stub] <short pipe name>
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

// Runs this program again with the pipe name alone and returns the copy's exit code.
int RunCopy(const char* pipeName) {
    char self[MAX_PATH];
    if (!GetModuleFileNameA(nullptr, self, sizeof self))
        return 1;
    std::string commandLine = std::string("\"") + self + "\" " + pipeName;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return 1;
    CloseHandle(process.hThread);
    DWORD exitCode = 1;
    if (WaitForSingleObject(process.hProcess, 40000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    return int(exitCode);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--stub")
        return RunCopy(argv[2]);
    if (argc < 2) {
        PrintLine("usage: game_host [--stub] <short pipe name>");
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
