// The library frame driven from inside one process: registries, deferred releases, detach.
#include "FakeControllers.h"
#include "library/LibraryFrame.h"
#include "HelperWindows.h"
#include "MessagePump.h"
#include "VexlorProcMsgHelper.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// Serves as observer for both kinds of object and adds their callbacks into one total, so a test
// can show with a single number that nobody was told anything. Only the server callbacks also keep
// the pointer they were handed.
class CountingObserver : public IServerProcMsgObjectEventHandler,
                         public IClientProcMsgObjectEventHandler {
  public:
    int calls = 0;
    IServerProcMsgObject* lastServer = nullptr;
    // When set, releases this object from inside its first message.
    IServerProcMsgObject* releaseOnReceive = nullptr;

    void OnConnected(IServerProcMsgObject* o) override { Note(o); }
    void OnConnectFailed(IServerProcMsgObject* o, ProcMsgResult) override { Note(o); }
    void OnDisconnected(IServerProcMsgObject* o) override { Note(o); }
    void OnReceive(IServerProcMsgObject* o, int32_t, const void*) override {
        Note(o);
        if (releaseOnReceive) {
            EXPECT_EQ(ReleaseServerProcMsgObject(releaseOnReceive), 1);
            // Cleared after the first message, so a further message to this observer does not
            // request the same release again.
            releaseOnReceive = nullptr;
        }
    }
    void OnConnected(IClientProcMsgObject*) override { ++calls; }
    void OnConnectFailed(IClientProcMsgObject*, ProcMsgResult) override { ++calls; }
    void OnDisconnected(IClientProcMsgObject*) override { ++calls; }
    void OnReceive(IClientProcMsgObject*, int32_t, const void*) override { ++calls; }

  private:
    void Note(IServerProcMsgObject* o) {
        ++calls;
        lastServer = o;
    }
};

class LibraryFrameTest : public ::testing::Test {
  protected:
    // A fatal assertion here makes the test framework skip the test body, so the tests can post to
    // the helper window without checking it again.
    void SetUp() override {
        ResetFakeControllers();
        AttachLibrary();
        ASSERT_NE(g_hHelperWnd, nullptr);
    }
    // Runs after the test that has already detached as well, so a second detach in a row must be
    // harmless. Objects a test leaves registered are removed here, which is why several tests
    // release nothing themselves.
    void TearDown() override {
        DetachLibrary();
        EXPECT_TRUE(g_serverObjectList.Objects().empty());
        EXPECT_TRUE(g_clientObjectList.Objects().empty());
    }

    static bool Registered(IServerProcMsgObject* o) { return Has(g_serverObjectList.Objects(), o); }
    static bool Registered(IClientProcMsgObject* o) { return Has(g_clientObjectList.Objects(), o); }
    // Compares addresses and never dereferences them, so it can be asked about an object that has
    // already been destroyed. The waits below depend on that.
    template <class T> static bool Has(const std::list<T*>& objects, T* o) {
        for (T* each : objects)
            if (each == o)
                return true;
        return false;
    }
};

TEST_F(LibraryFrameTest, HelperWindowBelongsToTheLoadingThreadAndAnswersByDefault) {
    EXPECT_EQ(HelperWindowsOfThisProcess(), 1);
    char text[64] = {};
    GetClassNameA(g_hHelperWnd, text, sizeof text);
    EXPECT_STREQ(text, "VexlorProcMsgHelper");
    GetWindowTextA(g_hHelperWnd, text, sizeof text);
    EXPECT_STREQ(text, "VexlorProcMsgHelper");
    EXPECT_EQ(GetWindowThreadProcessId(g_hHelperWnd, nullptr), GetCurrentThreadId());
    EXPECT_FALSE(IsWindowVisible(g_hHelperWnd));
    // The class name and title have 19 characters and the reply leaves out the terminating null.
    // The window gives this standard answer although its procedure also handles the library's own
    // messages.
    EXPECT_EQ(SendMessageA(g_hHelperWnd, WM_GETTEXTLENGTH, 0, 0), 19);
    // A release request carrying a null pointer is answered with 0.
    EXPECT_EQ(SendMessageA(g_hHelperWnd, WM_RELEASE_SERVER_OBJECT, 0, 0), 0);
}

TEST_F(LibraryFrameTest, AReleasedObjectLivesUntilTheLoadingThreadDispatches) {
    IServerProcMsgObject* server = CreateServerProcMsgObject();
    IClientProcMsgObject* client = CreateClientProcMsgObject();
    ASSERT_NE(server, nullptr);
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(Registered(server));
    EXPECT_TRUE(Registered(client));
    CountingObserver observer;
    server->AddEvent(&observer);
    // The result 1 means only that the request was taken. No message has been dispatched since, so
    // both objects must still be in their registries.
    EXPECT_EQ(ReleaseServerProcMsgObject(server), 1);
    EXPECT_EQ(ReleaseClientProcMsgObject(client), 1);
    EXPECT_TRUE(Registered(server));
    EXPECT_TRUE(Registered(client));
    server->FireConnected();
    EXPECT_EQ(observer.calls, 1) << "still alive after its release was requested";
    EXPECT_EQ(observer.lastServer, server) << "observers see the pointer the host holds";
    // Pumping lets the queued requests run. The condition needs both registries to drop their
    // object, since each kind has its own request.
    EXPECT_TRUE(PumpUntil([&] { return !Registered(server) && !Registered(client); }, 5000));
    EXPECT_EQ(observer.calls, 1) << "a teardown tells no observer";
}

TEST_F(LibraryFrameTest, ReleasingTheMiddleOfThreeKeepsTheOthersInOrder) {
    IServerProcMsgObject* a = CreateServerProcMsgObject();
    IServerProcMsgObject* b = CreateServerProcMsgObject();
    IServerProcMsgObject* c = CreateServerProcMsgObject();
    ReleaseServerProcMsgObject(b);
    EXPECT_TRUE(PumpUntil([&] { return !Registered(b); }, 5000));
    // Comparing the whole list checks the order and also that nothing else was removed or added.
    EXPECT_EQ(g_serverObjectList.Objects(), (std::list<IServerProcMsgObject*>{a, c}));
}

TEST_F(LibraryFrameTest, ReleasesOfPointersInNoRegistryTouchNothing) {
    IServerProcMsgObject* server = CreateServerProcMsgObject();
    IClientProcMsgObject* client = CreateClientProcMsgObject();
    // The address of a plain int stands for a pointer that was never registered. Release has to
    // look the address up before using it as an object, and the value is checked later to show
    // nothing was written there.
    int notAnObject = 0;
    ReleaseServerProcMsgObject(reinterpret_cast<IServerProcMsgObject*>(&notAnObject));
    ReleaseServerProcMsgObject(nullptr);
    ReleaseClientProcMsgObject(nullptr);
    // Each kind's release looks only in its own registry.
    ReleaseClientProcMsgObject(reinterpret_cast<IClientProcMsgObject*>(server));
    ReleaseServerProcMsgObject(reinterpret_cast<IServerProcMsgObject*>(client));
    // Gives any request that was queued time to be dispatched; without this the checks below would
    // pass merely because nothing had run yet.
    PumpFor(50);
    EXPECT_TRUE(Registered(server));
    EXPECT_TRUE(Registered(client));
    EXPECT_EQ(notAnObject, 0);
    // A second release of the same object finds it gone and leaves it alone.
    ReleaseServerProcMsgObject(server);
    // Requested before any pumping, so the object is still registered at both calls and the second
    // one cannot be told apart by then.
    ReleaseServerProcMsgObject(server);
    EXPECT_TRUE(PumpUntil([&] { return !Registered(server); }, 5000));
    // Keeps pumping after the object has gone, so that a leftover second request is handled before
    // the client is checked.
    PumpFor(50);
    EXPECT_TRUE(Registered(client));
}

TEST_F(LibraryFrameTest, AReleaseInsideACallbackWaitsForTheDispatchToEnd) {
    IServerProcMsgObject* server = CreateServerProcMsgObject();
    CountingObserver releasing, later;
    releasing.releaseOnReceive = server;
    server->AddEvent(&releasing);
    // Added after the releasing observer, so its call shows that the dispatch went on past the
    // release. Destroying the object at once would leave that dispatch running on freed memory.
    server->AddEvent(&later);
    const char data[] = "x";
    server->FireReceive(1, data);
    EXPECT_EQ(later.calls, 1) << "the rest of the dispatch still runs";
    EXPECT_TRUE(Registered(server));
    EXPECT_TRUE(PumpUntil([&] { return !Registered(server); }, 5000));
    // One call each, 1 + 1 = 2: the teardown adds no disconnect event.
    EXPECT_EQ(releasing.calls + later.calls, 2);
}

TEST_F(LibraryFrameTest, DetachTearsDownServersFirstEachKindInCreationOrderTellingNobody) {
    CountingObserver observer;
    auto addClient = [&] {
        // Built directly rather than through the create function, so that a fake controller can be
        // passed in and its calls logged. The registry takes the object over, and the test deletes
        // nothing.
        auto* o = new CClientProcMsgObject(&FakeClientController::New);
        o->Init();
        o->AddEvent(&observer);
        g_clientObjectList.Add(o);
    };
    auto addServer = [&] {
        auto* o = new CServerProcMsgObject(&FakeServerController::New);
        o->Init();
        o->AddEvent(&observer);
        g_serverObjectList.Add(o);
    };
    // Clients and servers alternate, with a client first, so plain creation order would give C1,
    // S1, C2, S2 and could not be mistaken for the expected servers-first order.
    addClient();
    addServer();
    addClient();
    addServer();
    // A queued release for an object that detach tears down first is never carried out.
    PostMessageA(g_hHelperWnd, WM_RELEASE_SERVER_OBJECT,
                 reinterpret_cast<WPARAM>(g_serverObjectList.Objects().front()), 0);
    // Detach sets the global handle to null, so a copy is needed to ask afterwards whether the
    // window still exists.
    HWND helper = g_hHelperWnd;
    // Drops what creation and Init logged, leaving only the teardown calls to compare.
    FakeControllerLog::Get().calls.clear();
    DetachLibrary();
    // A request that outlived the window would be dispatched here and show up as extra log
    // entries.
    PumpFor(50);
    EXPECT_FALSE(IsWindow(helper));
    EXPECT_EQ(g_hHelperWnd, nullptr);
    // Each object is finished before the next begins. Within one, the event handler is cleared
    // before Uninit, so shutting the controller down has no handler left to report to.
    EXPECT_EQ(FakeControllerLog::Get().calls,
              (Events{"S1.ClearEventHandler", "S1.Uninit", "S1.delete", //
                      "S2.ClearEventHandler", "S2.Uninit", "S2.delete", //
                      "C1.ClearEventHandler", "C1.Uninit", "C1.delete", //
                      "C2.ClearEventHandler", "C2.Uninit", "C2.delete"}));
    EXPECT_EQ(observer.calls, 0);
    EXPECT_EQ(HelperWindowsOfThisProcess(), 0);
}

} // namespace
