#pragma once
#include "pipe/CPipeServer.h"
#include "MessagePump.h"
#include "RecordingHandler.h"

#include <string>
#include <utility>

// The pipe a CreatePipe left in the slot, taken out of it by the test.
inline UniqueFile TakeServerPipe() {
    return UniqueFile(std::exchange(g_hServerPipe, INVALID_HANDLE_VALUE));
}

using ServerHandler = RecordingHandler<CServerProcMsgControllerEventHandler>;

// A server controller that reports to a recorder, torn down as its owner would tear it down.
class ServerUnderTest {
  public:
    ServerUnderTest() {
        server.Init();
        server.SetEventHandler(&events);
    }
    ~ServerUnderTest() { TearDown(); }
    ServerUnderTest(const ServerUnderTest&) = delete;
    ServerUnderTest& operator=(const ServerUnderTest&) = delete;

    void TearDown() {
        server.ClearEventHandler();
        server.Uninit();
    }
    // Creates the pipe at path and starts waiting for a client.
    bool Listen(const std::string& path) {
        return server.CreatePipe(path.c_str()) == 0 && server.WaitConnect() == 1;
    }
    // Pumps until the attempt has been reported.
    bool PumpUntilOutcome(unsigned timeoutMs) {
        return PumpUntil([this] { return events.Outcomes() > 0; }, timeoutMs);
    }

    ServerHandler events;
    CPipeServer server;
};
