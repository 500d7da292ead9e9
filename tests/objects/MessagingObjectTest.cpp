// Result codes, controller ownership and event routing of the two messaging objects.
#include "objects/CClientProcMsgObject.h"
#include "objects/CServerProcMsgObject.h"
#include "FakeControllers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Calls slot `slot` of an object's table of virtual operations, as a host compiled by another
// compiler would: in the default member calling convention (thiscall on 32-bit x86).
#if defined(__i386__)
#define MEMBER_CALL __attribute__((thiscall))
#else
#define MEMBER_CALL
#endif
template <class R, class... A> R CallSlot(void* object, int slot, A... args) {
    using Fn = R(MEMBER_CALL*)(void*, A...);
    Fn fn = (*reinterpret_cast<Fn**>(object))[slot];
    return fn(object, args...);
}

// Records every event as a short text, with the object pointer it came with.
class Recorder : public IServerProcMsgObjectEventHandler, public IClientProcMsgObjectEventHandler {
  public:
    std::vector<std::string> events;
    std::vector<const void*> objects;
    const void* lastData = nullptr;

    void OnConnected(IServerProcMsgObject* o) override { Note(o, "connected"); }
    void OnConnectFailed(IServerProcMsgObject* o, ProcMsgResult code) override {
        Note(o, "failed " + std::to_string(code));
    }
    void OnDisconnected(IServerProcMsgObject* o) override { Note(o, "disconnected"); }
    void OnReceive(IServerProcMsgObject* o, int32_t length, const void* data) override {
        lastData = data;
        Note(o, "receive " + std::to_string(length));
    }
    void OnConnected(IClientProcMsgObject* o) override { Note(o, "connected"); }
    void OnConnectFailed(IClientProcMsgObject* o, ProcMsgResult code) override {
        Note(o, "failed " + std::to_string(code));
    }
    void OnDisconnected(IClientProcMsgObject* o) override { Note(o, "disconnected"); }
    void OnReceive(IClientProcMsgObject* o, int32_t length, const void* data) override {
        lastData = data;
        Note(o, "receive " + std::to_string(length));
    }

  private:
    void Note(const void* object, const std::string& text) {
        objects.push_back(object);
        events.push_back(text);
    }
};

using Events = std::vector<std::string>;
const uint8_t kData[3] = {1, 2, 3};

class ServerObjectTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetFakeControllers(); }
    FakeControllerLog& log = FakeControllerLog::Get();
    Recorder recorder;
    CServerProcMsgObject object{&FakeServerController::New};
    IServerProcMsgObject* face = &object;
};

TEST_F(ServerObjectTest, BeforeInitEveryPipeOperationRefusesWithoutAController) {
    char name[16] = "untouched";
    EXPECT_EQ(face->CreatePipe(nullptr, sizeof name), ProcMsgNullArgument);
    EXPECT_EQ(face->CreatePipe(name, sizeof name), ProcMsgNotInitialised);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(face->SendData(3, nullptr), ProcMsgNullArgument);
    EXPECT_EQ(face->SendData(3, kData), ProcMsgNotInitialised);
    EXPECT_EQ(face->WaitConnect(), 0);
    EXPECT_EQ(face->IsConnected(), 0);
    face->ClosePipe();
    EXPECT_EQ(FakeServerController::made, 0);
}

TEST_F(ServerObjectTest, InitTwiceMakesOneControllerAndGivesItTheFace) {
    EXPECT_EQ(face->Init(), 1);
    EXPECT_EQ(face->Init(), 1);
    EXPECT_EQ(FakeServerController::made, 1);
    ASSERT_NE(FakeServerController::last->Face(), nullptr);
    EXPECT_EQ(log.calls, (Events{"S1.new", "S1.Init"}));
}

TEST_F(ServerObjectTest, CreatePipeWritesTheNameAndPassesTheControllersCode) {
    face->Init();
    char name[16] = {};
    log.createPipeResult = ProcMsgCreatePipeFailed;
    EXPECT_EQ(face->CreatePipe(name, sizeof name), ProcMsgCreatePipeFailed);
    EXPECT_STREQ(name, "_p_42");
    EXPECT_EQ(log.lastPath, "\\\\.\\PIPE\\VEXLOR_p_42");
    EXPECT_EQ(log.lastShortSize, 16);
    log.createPipeResult = ProcMsgOk;
    EXPECT_EQ(face->CreatePipe(name, sizeof name), ProcMsgOk);
}

TEST_F(ServerObjectTest, CreatePipeWithoutANameReportsNoName) {
    face->Init();
    char name[16] = "untouched";
    EXPECT_EQ(face->CreatePipe(name, 0), ProcMsgNoPipeName);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(log.lastShortSize, -1) << "an empty buffer never reaches the controller";
    log.makeNameResult = 0;
    EXPECT_EQ(face->CreatePipe(name, sizeof name), ProcMsgNoPipeName);
    EXPECT_EQ(log.lastPath, "") << "no pipe is created without a name";
}

TEST_F(ServerObjectTest, SendDataTurnsTheControllersTruthIntoACode) {
    face->Init();
    EXPECT_EQ(face->SendData(3, kData), ProcMsgOk);
    EXPECT_EQ(log.lastSendLength, 3);
    EXPECT_EQ(log.lastSendData, kData);
    log.sendResult = 0;
    EXPECT_EQ(face->SendData(3, kData), ProcMsgNotSent);
    log.connected = 1;
    EXPECT_EQ(face->SendData(3, nullptr), ProcMsgNullArgument);
}

TEST_F(ServerObjectTest, HostDispatchReachesEveryObserverWithTheSameData) {
    Recorder second;
    face->AddEvent(&recorder);
    face->AddEvent(&second);
    face->FireReceive(3, kData);
    EXPECT_EQ(recorder.events, Events{"receive 3"});
    EXPECT_EQ(second.events, Events{"receive 3"});
    EXPECT_EQ(recorder.lastData, kData);
    EXPECT_EQ(second.lastData, kData);
    EXPECT_EQ(recorder.objects[0], face);
}

TEST_F(ServerObjectTest, ControllerEventsReachTheirObserverSlots) {
    face->Init();
    face->AddEvent(&recorder);
    CServerProcMsgControllerEventHandler* events = FakeServerController::last->Face();
    CallSlot<void>(events, 0);
    CallSlot<void, int32_t>(events, 1, 4);
    CallSlot<void, int32_t, const uint8_t*>(events, 2, 3, kData);
    CallSlot<void>(events, 3);
    EXPECT_EQ(recorder.events, (Events{"connected", "failed 4", "receive 3", "disconnected"}));
    EXPECT_EQ(recorder.lastData, kData);
    for (const void* o : recorder.objects)
        EXPECT_EQ(o, face);
}

TEST_F(ServerObjectTest, PublicTableHoldsTheOperationsInTheirSlots) {
    void* table = face;
    log.waitResult = 7;
    log.connected = 5;
    char name[16] = {};
    EXPECT_EQ(CallSlot<int32_t>(table, 0), 1);
    EXPECT_EQ(FakeServerController::made, 1);
    EXPECT_EQ((CallSlot<int32_t, char*, uint32_t>(table, 1, name, 16)), ProcMsgOk);
    EXPECT_STREQ(name, "_p_42");
    EXPECT_EQ(CallSlot<int32_t>(table, 2), 7);
    CallSlot<void>(table, 3);
    EXPECT_EQ(log.calls.back(), "S1.ClosePipe");
    EXPECT_EQ(CallSlot<int32_t>(table, 4), 5);
    EXPECT_EQ((CallSlot<int32_t, int32_t, const void*>(table, 5, 2, kData)), ProcMsgOk);
    EXPECT_EQ(log.lastSendLength, 2);
    CallSlot<void, IServerProcMsgObjectEventHandler*>(table, 6, &recorder);
    CallSlot<void>(table, 8);
    CallSlot<void, int32_t>(table, 9, 11);
    CallSlot<void, int32_t, const void*>(table, 10, 3, kData);
    CallSlot<void>(table, 11);
    CallSlot<void, IServerProcMsgObjectEventHandler*>(table, 7, &recorder);
    CallSlot<void>(table, 8);
    EXPECT_EQ(recorder.events, (Events{"connected", "failed 11", "receive 3", "disconnected"}));
}

TEST_F(ServerObjectTest, UninitForgetsTheFaceBeforeTheTeardownAndTellsNoObserver) {
    face->Init();
    face->AddEvent(&recorder);
    object.Uninit();
    EXPECT_EQ(log.calls,
              (Events{"S1.new", "S1.Init", "S1.ClearEventHandler", "S1.Uninit", "S1.delete"}));
    face->FireConnected();
    EXPECT_TRUE(recorder.events.empty()) << "observers are forgotten, not told";
    object.Uninit();
    EXPECT_EQ(log.calls.size(), 5u) << "a second teardown finds nothing";
    EXPECT_EQ(face->IsConnected(), 0);
}

TEST(ObserverTableTest, ObserverInterfacesHoldTheEventsInTheirSlots) {
    Recorder recorder;
    IServerProcMsgObject* serverObject = reinterpret_cast<IServerProcMsgObject*>(0x1000);
    void* server = static_cast<IServerProcMsgObjectEventHandler*>(&recorder);
    CallSlot<void, IServerProcMsgObject*>(server, 0, serverObject);
    CallSlot<void, IServerProcMsgObject*, int32_t>(server, 1, serverObject, 4);
    CallSlot<void, IServerProcMsgObject*>(server, 2, serverObject);
    CallSlot<void, IServerProcMsgObject*, int32_t, const void*>(server, 3, serverObject, 3, kData);
    IClientProcMsgObject* clientObject = reinterpret_cast<IClientProcMsgObject*>(0x2000);
    void* client = static_cast<IClientProcMsgObjectEventHandler*>(&recorder);
    CallSlot<void, IClientProcMsgObject*>(client, 0, clientObject);
    CallSlot<void, IClientProcMsgObject*, int32_t>(client, 1, clientObject, 12);
    CallSlot<void, IClientProcMsgObject*>(client, 2, clientObject);
    CallSlot<void, IClientProcMsgObject*, int32_t, const void*>(client, 3, clientObject, 5, kData);
    EXPECT_EQ(recorder.events, (Events{"connected", "failed 4", "disconnected", "receive 3",
                                       "connected", "failed 12", "disconnected", "receive 5"}));
    EXPECT_EQ(recorder.objects[3], serverObject);
    EXPECT_EQ(recorder.objects[7], clientObject);
}

class ClientObjectTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetFakeControllers(); }
    FakeControllerLog& log = FakeControllerLog::Get();
    Recorder recorder;
    CClientProcMsgObject object{&FakeClientController::New};
    IClientProcMsgObject* face = &object;
};

TEST_F(ClientObjectTest, BeforeInitEveryPipeOperationRefusesWithoutAController) {
    face->AddEvent(&recorder);
    EXPECT_EQ(face->Connect("_p_1"), 0);
    EXPECT_EQ(face->SendData(3, nullptr), ProcMsgNullArgument);
    EXPECT_EQ(face->SendData(3, kData), ProcMsgNotInitialised);
    EXPECT_EQ(face->IsConnected(), 0);
    face->ClosePipe();
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(FakeClientController::made, 0);
}

TEST_F(ClientObjectTest, InitTwiceMakesOneControllerAndGivesItTheFace) {
    EXPECT_EQ(face->Init(), 1);
    EXPECT_EQ(face->Init(), 1);
    EXPECT_EQ(FakeClientController::made, 1);
    ASSERT_NE(FakeClientController::last->Face(), nullptr);
    EXPECT_EQ(log.calls, (Events{"C1.new", "C1.Init"}));
}

TEST_F(ClientObjectTest, ConnectWithANullNameReachesNeitherControllerNorObserver) {
    face->Init();
    face->AddEvent(&recorder);
    EXPECT_EQ(face->Connect(nullptr), 0);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(log.lastPath, "");
}

TEST_F(ClientObjectTest, ConnectReportsItsOutcomeBeforeItReturns) {
    face->Init();
    face->AddEvent(&recorder);
    EXPECT_EQ(face->Connect("_p_7"), 1);
    EXPECT_EQ(log.lastPath, "_p_7");
    EXPECT_EQ(recorder.events, Events{"connected"});
    log.connectResult = 0;
    EXPECT_EQ(face->Connect("_p_8"), 0);
    EXPECT_EQ(recorder.events, (Events{"connected", "failed 12"}));
    EXPECT_EQ(recorder.objects[1], face);
}

TEST_F(ClientObjectTest, SendDataTurnsTheControllersTruthIntoACode) {
    face->Init();
    EXPECT_EQ(face->SendData(3, kData), ProcMsgOk);
    EXPECT_EQ(log.lastSendData, kData);
    log.sendResult = 0;
    EXPECT_EQ(face->SendData(3, kData), ProcMsgNotSent);
    EXPECT_EQ(face->SendData(3, nullptr), ProcMsgNullArgument);
}

TEST_F(ClientObjectTest, ControllerEventsReachTheirObserverSlots) {
    face->Init();
    face->AddEvent(&recorder);
    CClientProcMsgControllerEventHandler* events = FakeClientController::last->Face();
    CallSlot<void, int32_t, const uint8_t*>(events, 0, 3, kData);
    CallSlot<void>(events, 1);
    CallSlot<void, int32_t>(events, 2, 13);
    CallSlot<void>(events, 3);
    EXPECT_EQ(recorder.events, (Events{"receive 3", "connected", "failed 13", "disconnected"}));
    EXPECT_EQ(recorder.lastData, kData);
    for (const void* o : recorder.objects)
        EXPECT_EQ(o, face);
}

TEST_F(ClientObjectTest, PublicTableHoldsTheOperationsInTheirSlots) {
    void* table = face;
    log.connected = 5;
    EXPECT_EQ(CallSlot<int32_t>(table, 0), 1);
    EXPECT_EQ(FakeClientController::made, 1);
    CallSlot<void, IClientProcMsgObjectEventHandler*>(table, 5, &recorder);
    EXPECT_EQ((CallSlot<int32_t, const char*>(table, 1, "_p_9")), 1);
    EXPECT_EQ(log.lastPath, "_p_9");
    CallSlot<void>(table, 2);
    EXPECT_EQ(log.calls.back(), "C1.ClosePipe");
    EXPECT_EQ(CallSlot<int32_t>(table, 3), 5);
    EXPECT_EQ((CallSlot<int32_t, int32_t, const void*>(table, 4, 2, kData)), ProcMsgOk);
    EXPECT_EQ(log.lastSendLength, 2);
    CallSlot<void, IClientProcMsgObjectEventHandler*>(table, 6, &recorder);
    face->Connect("_p_10");
    EXPECT_EQ(recorder.events, Events{"connected"}) << "removed before the second connect";
}

TEST_F(ClientObjectTest, UninitForgetsTheFaceBeforeTheTeardownAndTellsNoObserver) {
    face->Init();
    face->AddEvent(&recorder);
    object.Uninit();
    EXPECT_EQ(log.calls,
              (Events{"C1.new", "C1.Init", "C1.ClearEventHandler", "C1.Uninit", "C1.delete"}));
    EXPECT_EQ(face->Connect("_p_1"), 0);
    EXPECT_TRUE(recorder.events.empty());
    object.Uninit();
    EXPECT_EQ(log.calls.size(), 5u);
}

} // namespace
