// What the messaging objects add for the flat API: observers as callbacks with a context, the
// cause of the latest failure, and the peer's process id.
#include "objects/CClientProcMsgObject.h"
#include "objects/CServerProcMsgObject.h"
#include "FakeControllers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const uint8_t kData[3] = {1, 2, 3};

// What the callbacks of one context saw, as short texts with the object they came with.
struct CallbackLog {
    std::vector<std::string> events;
    std::vector<const void*> objects;
    // Run inside the next callback, once.
    std::function<void()> during;

    void Note(const void* object, const std::string& text) {
        objects.push_back(object);
        events.push_back(text);
        if (during) {
            std::function<void()> once = std::move(during);
            during = nullptr;
            once();
        }
    }
};

using Events = std::vector<std::string>;

template <class Object> struct CallbackSet {
    static void __cdecl Connected(void* context, Object* object) {
        static_cast<CallbackLog*>(context)->Note(object, "connected");
    }
    static void __cdecl ConnectFailed(void* context, Object* object, ProcMsgResult code) {
        static_cast<CallbackLog*>(context)->Note(object, "failed " + std::to_string(code));
    }
    static void __cdecl Disconnected(void* context, Object* object) {
        static_cast<CallbackLog*>(context)->Note(object, "disconnected");
    }
    static void __cdecl Received(void* context, Object* object, int32_t length, const void*) {
        static_cast<CallbackLog*>(context)->Note(object, "receive " + std::to_string(length));
    }
};

ProcMsgServerCallbacks ServerCallbacks(CallbackLog* log) {
    using Set = CallbackSet<IServerProcMsgObject>;
    return {log, &Set::Connected, &Set::ConnectFailed, &Set::Disconnected, &Set::Received};
}

ProcMsgClientCallbacks ClientCallbacks(CallbackLog* log) {
    using Set = CallbackSet<IClientProcMsgObject>;
    return {log, &Set::Connected, &Set::ConnectFailed, &Set::Disconnected, &Set::Received};
}

class ServerFlatTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetFakeControllers(); }
    FakeControllerLog& log = FakeControllerLog::Get();
    CServerProcMsgObject object{&FakeServerController::New};
    IServerProcMsgObject* face = &object;
    CallbackLog seen;
    ProcMsgServerCallbacks callbacks = ServerCallbacks(&seen);
};

TEST_F(ServerFlatTest, CallbacksHearEveryEventWithTheirContextAndTheObject) {
    face->Init();
    EXPECT_EQ(object.AddCallbacks(&callbacks), 1);
    EXPECT_EQ(object.AddCallbacks(&callbacks), 1); // the same callbacks once
    face->FireConnected();
    face->FireConnectFailed(ProcMsgConnectFailed);
    face->FireReceive(3, kData);
    face->FireDisconnected();
    EXPECT_EQ(seen.events, (Events{"connected", "failed 4", "receive 3", "disconnected"}));
    for (const void* o : seen.objects)
        EXPECT_EQ(o, face);
}

TEST_F(ServerFlatTest, CallbacksThatDifferInOneMemberAreTwoObservers) {
    ProcMsgServerCallbacks other = callbacks;
    other.OnDisconnected = nullptr; // a null member drops its event
    EXPECT_EQ(object.AddCallbacks(&callbacks), 1);
    EXPECT_EQ(object.AddCallbacks(&other), 1);
    face->FireConnected();
    face->FireDisconnected();
    EXPECT_EQ(seen.events, (Events{"connected", "connected", "disconnected"}));
}

TEST_F(ServerFlatTest, RemovedCallbacksAreNotCalledAndMayComeBack) {
    EXPECT_EQ(object.AddCallbacks(nullptr), 0);
    object.RemoveCallbacks(nullptr);
    object.RemoveCallbacks(&callbacks); // never added: nothing happens
    object.AddCallbacks(&callbacks);
    object.RemoveCallbacks(&callbacks);
    face->FireConnected();
    EXPECT_TRUE(seen.events.empty());
    object.AddCallbacks(&callbacks);
    face->FireConnected();
    EXPECT_EQ(seen.events, Events{"connected"});
}

TEST_F(ServerFlatTest, CallbacksMayRemoveThemselvesFromInsideACall) {
    object.AddCallbacks(&callbacks);
    seen.during = [&] { object.RemoveCallbacks(&callbacks); };
    face->FireConnected();
    face->FireConnected();
    EXPECT_EQ(seen.events, Events{"connected"});
}

// The cause after each failure: the code itself where nothing finer is known, else the
// controller's account; a success leaves it.
TEST_F(ServerFlatTest, LastCauseTellsTheReasonOfTheLatestFailure) {
    char name[16] = {};
    EXPECT_EQ(object.LastCause(), ProcMsgOk);
    struct Step {
        const char* what;
        std::function<void()> run;
        ProcMsgResult cause;
    };
    const Step steps[] = {
        {"CreatePipe without a buffer", [&] { face->CreatePipe(nullptr, 16); },
         ProcMsgNullArgument},
        {"WaitConnect before Init", [&] { face->WaitConnect(); }, ProcMsgNotInitialised},
        {"SendData before Init", [&] { face->SendData(3, kData); }, ProcMsgNotInitialised},
        {"Init succeeds", [&] { face->Init(); }, ProcMsgNotInitialised},
        {"CreatePipe fails",
         [&] {
             log.createPipeResult = ProcMsgAccessListNotSet;
             face->CreatePipe(name, sizeof name);
         },
         ProcMsgAccessListNotSet},
        {"a send the controller explains",
         [&] {
             log.sendResult = 0;
             log.cause = ProcMsgPeerGone;
             face->SendData(3, kData);
         },
         ProcMsgPeerGone},
        {"a send the controller does not explain",
         [&] {
             log.cause = 0;
             face->SendData(3, kData);
         },
         ProcMsgNotSent},
        {"a send that works", [&] { log.sendResult = 1, face->SendData(3, kData); },
         ProcMsgNotSent},
        {"WaitConnect cannot start",
         [&] {
             log.waitResult = 0;
             log.cause = ProcMsgNoWindow;
             face->WaitConnect();
         },
         ProcMsgNoWindow},
        {"the host's own dispatch", [&] { face->FireConnectFailed(ProcMsgConnectFailed); },
         ProcMsgNoWindow},
    };
    for (const Step& step : steps) {
        step.run();
        EXPECT_EQ(object.LastCause(), step.cause) << step.what;
    }
}

TEST_F(ServerFlatTest, TheCauseOfAFailedAttemptIsKnownInsideItsCallback) {
    face->Init();
    object.AddCallbacks(&callbacks);
    ProcMsgResult inside = -1;
    seen.during = [&] { inside = object.LastCause(); };
    FakeServerController* controller = FakeServerController::last;
    controller->Explain(ProcMsgGreetingRefused);
    controller->Face()->OnConnectFailed(ProcMsgConnectFailed);
    EXPECT_EQ(seen.events, Events{"failed 4"});
    EXPECT_EQ(inside, ProcMsgGreetingRefused);
}

TEST_F(ServerFlatTest, ThePeerProcessIdIsTheControllers) {
    EXPECT_EQ(object.PeerProcessId(), 0u) << "no controller";
    face->Init();
    log.peerProcessId = 4242;
    EXPECT_EQ(object.PeerProcessId(), 4242u);
}

class ClientFlatTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetFakeControllers(); }
    FakeControllerLog& log = FakeControllerLog::Get();
    CClientProcMsgObject object{&FakeClientController::New};
    IClientProcMsgObject* face = &object;
    CallbackLog seen;
    ProcMsgClientCallbacks callbacks = ClientCallbacks(&seen);
};

TEST_F(ClientFlatTest, ConnectFailuresCarryTheirCauseIntoTheCallback) {
    EXPECT_EQ(face->Connect("_p_1"), 0);
    EXPECT_EQ(object.LastCause(), ProcMsgNotInitialised);
    face->Init();
    EXPECT_EQ(face->Connect(nullptr), 0);
    EXPECT_EQ(object.LastCause(), ProcMsgNullArgument);
    EXPECT_EQ(object.AddCallbacks(&callbacks), 1);
    ProcMsgResult inside = -1;
    seen.during = [&] { inside = object.LastCause(); };
    log.connectResult = 0;
    log.cause = ProcMsgPipeBusy;
    EXPECT_EQ(face->Connect("_p_2"), 0);
    EXPECT_EQ(seen.events, Events{"failed 12"});
    EXPECT_EQ(seen.objects[0], face);
    EXPECT_EQ(inside, ProcMsgPipeBusy);
    EXPECT_EQ(object.LastCause(), ProcMsgPipeBusy);
}

TEST_F(ClientFlatTest, CallbacksHearTheControllersEvents) {
    face->Init();
    object.AddCallbacks(&callbacks);
    CClientProcMsgControllerEventHandler* events = FakeClientController::last->Face();
    events->OnConnected();
    events->OnReceive(3, kData);
    events->OnDisconnected();
    object.RemoveCallbacks(&callbacks);
    events->OnConnected();
    EXPECT_EQ(seen.events, (Events{"connected", "receive 3", "disconnected"}));
}

TEST_F(ClientFlatTest, SendCausesAndThePeerProcessId) {
    face->Init();
    log.sendResult = 0;
    log.cause = ProcMsgTooLong;
    EXPECT_EQ(face->SendData(3, kData), ProcMsgNotSent);
    EXPECT_EQ(object.LastCause(), ProcMsgTooLong);
    EXPECT_EQ(face->SendData(3, nullptr), ProcMsgNullArgument);
    EXPECT_EQ(object.LastCause(), ProcMsgNullArgument);
    log.peerProcessId = 77;
    EXPECT_EQ(object.PeerProcessId(), 77u);
}

} // namespace
