// A host that breaks the unloading contract: it connects through the DLL, then calls FreeLibrary
// with its object still connected and never released, and returns from main.
//
//   early_unload_host client SHORTNAME   connect to that pipe
//   early_unload_host server NAMEFILE    create a pipe and write its short name to NAMEFILE
//
// Either way it sends one SequencedPayload, number 0, after FreeLibrary (the object must still
// work) and exits 0; 2 when the connection did not come about, 3 when that send failed.
#include "MessagePump.h"
#include "ProcMsgLibrary.h"
#include "SequencedPayload.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

struct Observer : IServerProcMsgObjectEventHandler, IClientProcMsgObjectEventHandler {
    bool connected = false;
    void OnConnected(IServerProcMsgObject*) override { connected = true; }
    void OnConnectFailed(IServerProcMsgObject*, ProcMsgResult) override {}
    void OnDisconnected(IServerProcMsgObject*) override {}
    void OnReceive(IServerProcMsgObject*, int32_t, const void*) override {}
    void OnConnected(IClientProcMsgObject*) override { connected = true; }
    void OnConnectFailed(IClientProcMsgObject*, ProcMsgResult) override {}
    void OnDisconnected(IClientProcMsgObject*) override {}
    void OnReceive(IClientProcMsgObject*, int32_t, const void*) override {}
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 1;
    static Observer observer; // lives as long as the objects it observes: to the process's end
    IServerProcMsgObject* server = nullptr;
    IClientProcMsgObject* client = nullptr;
    {
        ProcMsgLibrary library;
        if (!library.Loaded())
            return 1;
        if (std::strcmp(argv[1], "server") == 0) {
            server = library.CreateServer();
            server->Init();
            server->AddEvent(&observer);
            char name[32] = {};
            if (server->CreatePipe(name, sizeof name) != ProcMsgOk)
                return 2;
            std::ofstream(argv[2]) << name << "\n";
            server->WaitConnect();
        } else {
            client = library.CreateClient();
            client->Init();
            client->AddEvent(&observer);
            client->Connect(argv[2]);
        }
        if (!PumpUntil([] { return observer.connected; }, 20000))
            return 2;
    } // FreeLibrary, with the object connected and registered
    const std::vector<uint8_t> last = SequencedPayload::Make(0, 64);
    const int32_t sent = server ? server->SendData(int32_t(last.size()), last.data())
                                : client->SendData(int32_t(last.size()), last.data());
    PumpFor(100);
    return sent == ProcMsgOk ? 0 : 3;
}
