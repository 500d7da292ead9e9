// A peer host that goes busy: it connects, then neither pumps nor lets its reader go on for a
// while (the reader stops once its queue budget is full), so the other side's sends back up and
// one runs into the send bound. Then it pumps again and checks what it got.
//
//   stall_peer client SHORT-NAME STALL-MS   connect to that server
//   stall_peer server NAME-FILE STALL-MS    prepare a server and write its short name to the file
//
// It exits with the number of messages received when they were whole SequencedPayloads in order
// from 0, the end came exactly once and nothing came after it; otherwise with kBadRun + a reason.
#include "HostEndpoint.h"
#include "MessagePump.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr DWORD kStepTimeoutMs = 30000;
constexpr int kBadRun = 100000;

std::unique_ptr<HostEndpoint> NewEnd(bool server) {
    for (const HostEndpointKind& k : HostEndpointKinds()) {
        if (std::strncmp(k.name, server ? "Server" : "Client", 6) == 0)
            return k.make();
    }
    return nullptr;
}

// Written whole or not at all: the reader never sees half a name.
bool Publish(const std::string& file, const std::string& name) {
    const std::string tmp = file + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << name << "\n";
    }
    return MoveFileExA(tmp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

int Run(bool server, const std::string& where, DWORD stallMs) {
    std::unique_ptr<HostEndpoint> end = NewEnd(server);
    if (!end)
        return kBadRun + 1;
    std::string name = where;
    if (server) {
        name = end->Prepare();
        if (name.empty() || !Publish(where, name))
            return kBadRun + 2;
    }
    if (!end->Connect(name, kStepTimeoutMs))
        return kBadRun + 3;
    Sleep(stallMs);
    const HostEventLog& log = end->Log();
    if (!PumpUntil([&] { return log.Count(HostEventLog::kDisconnected) > 0; }, kStepTimeoutMs))
        return kBadRun + 4;
    PumpFor(300); // a second end, or anything after the first, would have come by now
    const int received = int(log.Tracker().Received());
    std::printf("stall_peer: received %d, disconnects %d, clean %d\n", received,
                log.Count(HostEventLog::kDisconnected), log.Tracker().Clean() ? 1 : 0);
    std::fflush(stdout);
    if (!log.Tracker().Clean())
        return kBadRun + 5;
    if (log.Count(HostEventLog::kDisconnected) != 1 || !log.NothingAfterDisconnect())
        return kBadRun + 6;
    end->ClosePipe();
    end->Release();
    return received;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "server") != 0 && std::strcmp(argv[1], "client") != 0)) {
        std::fprintf(stderr, "usage: stall_peer server|client NAME-FILE|SHORT-NAME STALL-MS\n");
        return 2;
    }
    return Run(std::strcmp(argv[1], "server") == 0, argv[2], DWORD(std::atoi(argv[3])));
}
