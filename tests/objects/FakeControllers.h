#pragma once
// Controllers that record what a messaging object asks of them and answer as a test sets them
// up, so the objects can be tested without pipes.
#include "VexlorProcMsgHelper.h"
#include "pipe/CClientProcMsgController.h"
#include "pipe/CServerProcMsgController.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What the fakes answer, and what they were asked, in one process-wide record.
struct FakeControllerLog {
    int32_t makeNameResult = 1;
    int32_t createPipeResult = 0;
    // So many CreatePipe calls fail with 9 before createPipeResult is given.
    int32_t createPipeFailures = 0;
    int32_t sendResult = 1;
    int32_t connected = 0;
    int32_t connectResult = 1;
    int32_t waitResult = 1;
    // The finer cause a failing SendData, WaitConnect or Connect gives, and the peer's process.
    int32_t cause = 0;
    uint32_t peerProcessId = 0;

    std::vector<std::string> calls;
    std::string lastPath;
    int32_t makeNameCalls = 0;
    int32_t createPipeCalls = 0;
    int32_t lastShortSize = -1;
    int32_t lastSendLength = -1;
    const uint8_t* lastSendData = nullptr;

    static FakeControllerLog& Get() {
        static FakeControllerLog log;
        return log;
    }
    static void Reset() { Get() = FakeControllerLog(); }
    void Note(const char* kind, int id, const char* call) {
        calls.push_back(std::string(kind) + std::to_string(id) + "." + call);
    }
};

class FakeServerController : public CServerProcMsgController {
  public:
    explicit FakeServerController(int id) : id_(id) { Log().Note("S", id_, "new"); }
    ~FakeServerController() override { Log().Note("S", id_, "delete"); }

    // The face the object gave with SetEventHandler, null after ClearEventHandler.
    CServerProcMsgControllerEventHandler* Face() const { return eventHandler; }

    void ClearEventHandler() override {
        Log().Note("S", id_, "ClearEventHandler");
        CServerProcMsgController::ClearEventHandler();
    }
    int32_t Init() override {
        Log().Note("S", id_, "Init");
        return 0;
    }
    void Uninit() override { Log().Note("S", id_, "Uninit"); }
    int32_t MakePipeName(char* shortName, int32_t shortSize, char* path,
                         int32_t pathSize) override {
        Log().lastShortSize = shortSize;
        if (!Log().makeNameResult)
            return 0;
        // Each name a number further, as names made within one tick are.
        const int number = 42 + Log().makeNameCalls++;
        std::snprintf(shortName, size_t(shortSize), "_p_%d", number);
        std::snprintf(path, size_t(pathSize), "\\\\.\\PIPE\\VEXLOR_p_%d", number);
        return 1;
    }
    int32_t CreatePipe(const char* path) override {
        Log().lastPath = path;
        if (Log().createPipeCalls++ < Log().createPipeFailures)
            return ProcMsgCreatePipeFailed;
        return Log().createPipeResult;
    }
    int32_t SendData(int32_t length, const uint8_t* data) override {
        Log().lastSendLength = length;
        Log().lastSendData = data;
        return Failing(Log().sendResult);
    }
    int32_t WaitConnect() override { return Failing(Log().waitResult); }
    uint32_t PeerProcessId() override { return Log().peerProcessId; }
    // Sets the cause when result is a failure, as the real controllers do.
    int32_t Failing(int32_t result) {
        if (!result)
            Explain(Log().cause);
        return result;
    }
    // The cause of a failure about to be reported.
    void Explain(int32_t cause) { lastCause.store(cause); }
    void ClosePipe() override { Log().Note("S", id_, "ClosePipe"); }
    int32_t IsConnected() override { return Log().connected; }

    static CServerProcMsgController* New() {
        last = new FakeServerController(++made);
        return last;
    }
    static inline int made = 0;
    static inline FakeServerController* last = nullptr;

  private:
    static FakeControllerLog& Log() { return FakeControllerLog::Get(); }
    int id_;
};

class FakeClientController : public CClientProcMsgController {
  public:
    explicit FakeClientController(int id) : id_(id) { Log().Note("C", id_, "new"); }
    ~FakeClientController() override { Log().Note("C", id_, "delete"); }

    CClientProcMsgControllerEventHandler* Face() const { return eventHandler; }

    void ClearEventHandler() override {
        Log().Note("C", id_, "ClearEventHandler");
        CClientProcMsgController::ClearEventHandler();
    }
    int32_t Init() override {
        Log().Note("C", id_, "Init");
        return 0;
    }
    void Uninit() override { Log().Note("C", id_, "Uninit"); }
    int32_t SendData(int32_t length, const uint8_t* data) override {
        Log().lastSendLength = length;
        Log().lastSendData = data;
        if (!Log().sendResult)
            lastCause.store(Log().cause);
        return Log().sendResult;
    }
    uint32_t PeerProcessId() override { return Log().peerProcessId; }
    // Reports like the real controller: the outcome reaches the face before the return.
    int32_t Connect(const char* shortName) override {
        Log().lastPath = shortName;
        if (!Log().connectResult)
            lastCause.store(Log().cause);
        if (eventHandler) {
            if (Log().connectResult)
                eventHandler->OnConnected();
            else
                eventHandler->OnConnectFailed(ProcMsgNoSuchPipe);
        }
        return Log().connectResult;
    }
    void ClosePipe() override { Log().Note("C", id_, "ClosePipe"); }
    int32_t IsConnected() override { return Log().connected; }

    static CClientProcMsgController* New() {
        last = new FakeClientController(++made);
        return last;
    }
    static inline int made = 0;
    static inline FakeClientController* last = nullptr;

  private:
    static FakeControllerLog& Log() { return FakeControllerLog::Get(); }
    int id_;
};

inline void ResetFakeControllers() {
    FakeControllerLog::Reset();
    FakeServerController::made = 0;
    FakeServerController::last = nullptr;
    FakeClientController::made = 0;
    FakeClientController::last = nullptr;
}
