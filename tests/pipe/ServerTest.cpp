/*
 * Drives a server controller, mostly against a raw pipe client in the same process, and checks its
 * return values, its reports and the pipes, windows and handles it leaves behind. CreatePipe puts
 * a pipe in the process-wide slot g_hServerPipe, WaitConnect starts a connection thread for it,
 * and the outcome reaches the recording handler only while the test pumps messages. Tests
 * therefore choose when a report can arrive by pumping or holding back. A derived fixture ends
 * attempts at several stages and expects a quick end with no report. The window number test has to
 * run before any other that makes a server window.
 */
#include "pipe/CPipeServer.h"
#include "transport/ChannelSettings.h"
#include "DebugTextCapture.h"
#include "MessagePump.h"
#include "win32/ProcessUser.h"
#include "RawPipe.h"
#include "ResourceProbe.h"
#include "ServerUnderTest.h"
#include "ForgedMessages.h"
#include "FullQueue.h"

#include <aclapi.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Limit for waits on expected events, and the slack added to the server's own client wait in the
// last test.
constexpr unsigned kWaitMs = 10000;

// A window of this process with the class name; other test processes have windows of the name.
HWND OwnWindow(const char* className) {
    // Passing the last window found makes the search continue behind it; it ends with null when no
    // further window has the class.
    for (HWND w = FindWindowExA(nullptr, nullptr, className, nullptr); w;
         w = FindWindowExA(nullptr, w, className, nullptr)) {
        // Stays 0 if the window vanishes before it is asked for its process, and 0 does not match
        // this process.
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId())
            return w;
    }
    return nullptr;
}

// First in this executable: the first server window of the process is number 1.
TEST(ServerWindowTest, WaitConnectWithoutAPipeFailsWith4AndItsWindowIsNumberOne) {
    // The count belongs to the process, so this stops the test if an earlier one already made a
    // server window.
    ASSERT_EQ(g_nServerWndCount, 0);
    // Empties the slot, so that WaitConnect has no pipe to take.
    g_hServerPipe = INVALID_HANDLE_VALUE;
    ServerUnderTest s;
    const ServerHandler& events = s.events;
    // Accepted even without a pipe: the return value says that the attempt started, and its
    // failure follows as an event.
    EXPECT_EQ(s.server.WaitConnect(), 1);
    EXPECT_NE(OwnWindow("VexlorProcPipeServer1"), nullptr);
    ASSERT_TRUE(s.PumpUntilOutcome(kWaitMs));
    EXPECT_EQ(events.failed, std::vector<int32_t>{ProcMsgConnectFailed});
    EXPECT_EQ(events.connected, 0);
    EXPECT_EQ(OwnWindow("VexlorProcPipeServer1"), nullptr); // back to Fresh
    EXPECT_EQ(s.server.IsConnected(), 0);
}

class ServerTest : public ::testing::Test {
  protected:
    // A pipe of the test's own name, and a connection thread waiting on it.
    void CreateAndWait() { ASSERT_TRUE(subject.Listen(name.path)); }
    // A raw client that greets, and the server's report of it.
    void ConnectRawClient() {
        // If listening failed, only CreateAndWait is left early; the check of the client below
        // then stops this helper, as there is no pipe to open.
        CreateAndWait();
        peer = RawPipe::Open(name.path);
        ASSERT_TRUE(peer.Valid());
        ASSERT_TRUE(peer.WriteFrame(GreetingBytes()));
        ASSERT_TRUE(subject.PumpUntilOutcome(kWaitMs));
        ASSERT_EQ(events.connected, 1);
    }

    const TestPipeName name;
    DebugTextCapture texts;
    RawPipe peer;
    // Declared after peer, texts and name, so it is torn down first, while they still exist. The
    // two references below name parts of it and must follow it.
    ServerUnderTest subject;
    ServerHandler& events = subject.events;
    CPipeServer& server = subject.server;
};

TEST_F(ServerTest, CreatePipeWithoutAPathIs6AndClosesTheEarlierPipe) {
    ASSERT_EQ(server.CreatePipe(name.path.c_str()), ProcMsgOk);
    ASSERT_NE(g_hServerPipe, INVALID_HANDLE_VALUE);
    // The call fails and still has an effect: the slot is emptied and the pipe from the call
    // before is closed.
    EXPECT_EQ(server.CreatePipe(nullptr), ProcMsgNullPipePath);
    EXPECT_EQ(g_hServerPipe, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(RawPipe::Open(name.path).Valid()) << "the earlier pipe is gone, not leaked";
}

TEST_F(ServerTest, APipeOfANameThatIsTakenIs9) {
    // Holds the name for the whole test, so the server cannot create the first instance of it.
    const RawPipe other = RawPipe::CreateServer(name.path);
    ASSERT_TRUE(other.Valid());
    EXPECT_EQ(server.CreatePipe(name.path.c_str()), ProcMsgCreatePipeFailed);
    EXPECT_EQ(g_hServerPipe, INVALID_HANDLE_VALUE);
}

// The defaults of timeout and inherit, 99 and TRUE, differ from the expected 0 and FALSE, so a
// record that was never filled in cannot pass.
struct CreateCall {
    DWORD openMode = 0, pipeMode = 0, instances = 0, outSize = 0, inSize = 0, timeout = 99;
    bool hasAttributes = false;
    BOOL inherit = TRUE;
} g_call;

// The hook is a plain function pointer and can carry no state, so the arguments go to a global.
// The call is passed on unchanged, and the test gets a real pipe.
HANDLE WINAPI RecordCreate(LPCSTR path, DWORD openMode, DWORD pipeMode, DWORD instances,
                           DWORD outSize, DWORD inSize, DWORD timeout, LPSECURITY_ATTRIBUTES sa) {
    // Without security attributes inherit is recorded as TRUE, which the test's check for FALSE
    // rejects.
    g_call = CreateCall{openMode, pipeMode, instances,     outSize,
                        inSize,   timeout,  sa != nullptr, sa ? sa->bInheritHandle : TRUE};
    return CreateNamedPipeA(path, openMode, pipeMode, instances, outSize, inSize, timeout, sa);
}

TEST_F(ServerTest, ThePipeIsLocalFirstOfItsNameMessageModeAndNotInherited) {
    CPipeServer::s_createNamedPipe = &RecordCreate;
    const int32_t result = server.CreatePipe(name.path.c_str());
    // Put back before the first assertion, because a failed ASSERT returns at once and would leave
    // the hook in place for later tests.
    CPipeServer::s_createNamedPipe = &CreateNamedPipeA;
    ASSERT_EQ(result, 0);
    EXPECT_EQ(g_call.openMode,
              DWORD(PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE));
    EXPECT_EQ(g_call.pipeMode, DWORD(PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT |
                                     PIPE_REJECT_REMOTE_CLIENTS));
    EXPECT_EQ(g_call.instances, 1u);
    EXPECT_EQ(g_call.outSize, 4096u);
    EXPECT_EQ(g_call.inSize, 4096u);
    EXPECT_EQ(g_call.timeout, 0u);
    ASSERT_TRUE(g_call.hasAttributes);
    EXPECT_FALSE(g_call.inherit);
    // Starts with the flag set, so the check passes only if the call really wrote a cleared flag.
    DWORD flags = HANDLE_FLAG_INHERIT;
    ASSERT_TRUE(GetHandleInformation(g_hServerPipe, &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
}

TEST_F(ServerTest, TheAccessListOfTheLivePipeGrantsReadWriteToOurUserOnly) {
    ASSERT_EQ(server.CreatePipe(name.path.c_str()), ProcMsgOk);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(g_hServerPipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor),
              DWORD(ERROR_SUCCESS));
    // A null list would mean access for everyone, the opposite of an empty one, and it has no
    // count to read.
    ASSERT_NE(dacl, nullptr);
    // With a single entry that allows our user, nobody else is granted anything by the list.
    ASSERT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, &ace));
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    const DWORD readWrite = FILE_GENERIC_READ | FILE_GENERIC_WRITE;
    // Masking checks that all read and write rights are present; further rights in the entry would
    // not fail this line.
    EXPECT_EQ(allowed->Mask & readWrite, readWrite);
    const ProcessUser& me = ProcessUser::OfCurrentProcess();
    ASSERT_NE(me.Sid(), nullptr);
    // SidStart is only the first part of the SID, which runs on behind the structure, so its
    // address is passed. The cast is needed because EqualSid takes a pointer to non-const.
    EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&allowed->SidStart), me.Sid()));
    // dacl and the entry point into this one allocation, so it is freed after their last use.
    LocalFree(descriptor);
}

TEST_F(ServerTest, SendDataBeforeTheConnectionOrWithoutDataIs0) {
    const uint8_t byte = 1;
    EXPECT_EQ(server.SendData(1, &byte), 0);
    ConnectRawClient();
    EXPECT_EQ(server.SendData(1, nullptr), 0);
    EXPECT_EQ(server.SendData(1, &byte), 1);
}

TEST_F(ServerTest, AClientThatOpenedBeforeTheWaitIsGreetedLikeAnyOther) {
    ASSERT_EQ(server.CreatePipe(name.path.c_str()), ProcMsgOk);
    peer = RawPipe::Open(name.path);
    // The greeting is written before anyone waits on the pipe, so it has to be kept there until
    // the connection thread reads it.
    ASSERT_TRUE(peer.WriteFrame(GreetingBytes()));
    server.WaitConnect();
    ASSERT_TRUE(subject.PumpUntilOutcome(kWaitMs));
    EXPECT_EQ(events.connected, 1);
    EXPECT_EQ(texts.Count("tormek ShakeHand Succ!"), 1);
    EXPECT_EQ(server.IsConnected(), 1);
}

TEST_F(ServerTest, APeerThatGoesIsReportedAndTheServerStaysConnectedUntilClosePipe) {
    ConnectRawClient();
    EXPECT_EQ(server.PeerProcessId(), GetCurrentProcessId()) << "the raw client is this process";
    peer.Close();
    ASSERT_TRUE(PumpUntil([&] { return events.disconnected > 0; }, kWaitMs));
    // Losing the peer does not unbind the connection: IsConnected stays 1 while SendData already
    // returns 0, and LastCause gives the reason.
    EXPECT_EQ(server.IsConnected(), 1);
    const uint8_t byte = 1;
    EXPECT_EQ(server.SendData(1, &byte), 0);
    EXPECT_EQ(server.LastCause(), ProcMsgPeerGone);
    server.ClosePipe();
    EXPECT_EQ(server.PeerProcessId(), 0u);
    EXPECT_EQ(server.IsConnected(), 0);
    PumpFor(100);
    // The loss was already reported when the peer went, so ClosePipe must not add a second report.
    EXPECT_EQ(events.disconnected, 1);
}

// Another process may post anything to the server's windows, while the attempt waits and once it
// is connected: nothing that does not name the window's own object completes or reports anything.
TEST_F(ServerTest, MessagesThatDoNotNameTheServerAreLeftAlone) {
    CreateAndWait();
    // More than 0 posted shows that there were windows to post to; otherwise the silence below
    // would prove nothing.
    ASSERT_GT(PostForgedPipeMessages(), 0);
    PumpFor(200);
    EXPECT_EQ(events.Outcomes(), 0);
    peer = RawPipe::Open(name.path);
    ASSERT_TRUE(peer.WriteFrame(GreetingBytes()));
    ASSERT_TRUE(subject.PumpUntilOutcome(kWaitMs));
    ASSERT_EQ(events.connected, 1);
    // Repeated now that the connection is up, when a forged message could be mistaken for received
    // data or a disconnection.
    ASSERT_GT(PostForgedPipeMessages(), 0);
    PumpFor(200);
    ASSERT_TRUE(peer.WriteFrame(PatternBytes(5)));
    ASSERT_TRUE(PumpUntil([&] { return events.received.size() == 1; }, kWaitMs));
    EXPECT_EQ(events.received[0], PatternBytes(5));
    EXPECT_EQ(events.connected, 1);
    EXPECT_TRUE(events.failed.empty());
    EXPECT_EQ(events.disconnected, 0);
    EXPECT_EQ(server.IsConnected(), 1);
}

TEST_F(ServerTest, ClosePipeReportsTheDisconnectionFromTheMessageLoop) {
    ConnectRawClient();
    server.ClosePipe();
    // Nothing has been pumped since ClosePipe, so a count above 0 would mean that the handler was
    // called from inside it.
    EXPECT_EQ(events.disconnected, 0);
    ASSERT_TRUE(PumpUntil([&] { return events.disconnected > 0; }, kWaitMs));
    EXPECT_TRUE(PumpUntil([&] { return peer.PeerGone(); }, kWaitMs));
    EXPECT_EQ(g_hServerPipe, INVALID_HANDLE_VALUE);
}

// ClosePipe closes the connection there is when it is called; an attempt still running is not
// one, and the connection it brings is as usable as any other.
TEST_F(ServerTest, ClosePipeWhileTheAttemptRunsLeavesItsConnectionUsable) {
    CreateAndWait();
    server.ClosePipe();
    peer = RawPipe::Open(name.path);
    ASSERT_TRUE(peer.WriteFrame(GreetingBytes()));
    ASSERT_TRUE(subject.PumpUntilOutcome(kWaitMs));
    EXPECT_EQ(events.connected, 1);
    EXPECT_EQ(server.IsConnected(), 1);
    const Bytes down = PatternBytes(7, 3);
    EXPECT_EQ(server.SendData(int32_t(down.size()), down.data()), 1);
    Bytes got;
    ASSERT_TRUE(peer.ReadFrame(&got));
    EXPECT_EQ(got, down);
    // The fixture's teardown calls Uninit again, so a second call must be harmless.
    server.Uninit();
    EXPECT_EQ(server.IsConnected(), 0); // nothing bound any more
}

// The host thread's queue is full (Windows refuses posts at 10000 messages): the outcome of the
// attempt waits for room instead of being lost.
TEST_F(ServerTest, TheOutcomeWaitsForRoomInAFullQueue) {
    // The first 20 posts are refused and later ones pass, so a connection reported afterwards
    // shows that posting was tried again.
    const FullQueue full(20);
    ConnectRawClient();
    EXPECT_EQ(full.Refused(), 20);
    EXPECT_EQ(server.IsConnected(), 1);
}

TEST_F(ServerTest, UninitEndsAnAttemptWhoseOutcomeWaitsForRoom) {
    // So many refusals do not run out during a test: the outcome cannot be posted until Refuse(0)
    // allows it.
    FullQueue full(1 << 30);
    CreateAndWait();
    peer = RawPipe::Open(name.path);
    ASSERT_TRUE(peer.WriteFrame(GreetingBytes()));
    // One refused post shows that the connection thread has an outcome it cannot deliver, which is
    // the state Uninit has to end.
    ASSERT_TRUE(PumpUntil([&] { return full.Refused() > 0; }, kWaitMs));
    server.Uninit(); // joins the connection thread: its wait for room ends with the stop
    full.Refuse(0);
    // The queue accepts posts again, so an outcome that survived Uninit would be dispatched here.
    PumpFor(100);
    EXPECT_EQ(events.connected, 0);
    EXPECT_TRUE(events.failed.empty());
}

// Teardown during an attempt: prompt, silent, and the attempt's pipe is released.
class ServerTeardownTest : public ServerTest {
  protected:
    // Takes the teardown as a member pointer so that it runs inside the timed part, and the same
    // checks follow whichever way the server ends.
    void ExpectEndedSilently(void (ServerTeardownTest::*teardown)()) {
        const ULONGLONG start = GetTickCount64();
        (this->*teardown)();
        // Well below the greeting's 5000 ms wait and the 30000 ms client wait.
        EXPECT_LT(GetTickCount64() - start, 3000u);
        PumpFor(200);
        EXPECT_EQ(events.Outcomes(), 0);
        EXPECT_EQ(g_hServerPipe, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(RawPipe::Open(name.path).Valid()) << "the pipe is gone";
    }

  public:
    // Public because the tests are derived classes that name these functions through
    // ServerTeardownTest, which C++ does not allow for protected members.
    void UninitNow() { subject.TearDown(); }
    void DestroyNow() { doomed.reset(); }

    // A member of the derived fixture, so it is destroyed before the base members, among them the
    // recorder it reports to.
    std::unique_ptr<CPipeServer> doomed;
};

TEST_F(ServerTeardownTest, UninitWhileWaitingForAClient) {
    // The process's first pipe, thread and window cost handles of Wine's own, once, and the
    // controller's first attempt makes what it keeps for every later one.
    ASSERT_TRUE(subject.Listen(TestPipeName().path));
    PumpFor(50);
    subject.server.Uninit();
    // Taken after a full attempt and its Uninit, so that the exact comparison at the end counts
    // only what the second attempt leaves open.
    const DWORD before = ResourceProbe::Handles();
    CreateAndWait();
    PumpFor(50);
    ExpectEndedSilently(&ServerTeardownTest::UninitNow);
    EXPECT_EQ(ResourceProbe::Handles(), before);
}

TEST_F(ServerTeardownTest, UninitWhileCheckingTheGreeting) {
    CreateAndWait();
    peer = RawPipe::Open(name.path); // connects, and never greets
    ASSERT_TRUE(peer.Valid());
    // Time for the connection thread to accept the client and begin waiting for the greeting.
    PumpFor(100);
    ExpectEndedSilently(&ServerTeardownTest::UninitNow);
    EXPECT_TRUE(PumpUntil([&] { return peer.PeerGone(); }, kWaitMs));
    // A check that is stopped is not a refused greeting, so it must not write the text of one.
    EXPECT_EQ(texts.Count("tormek ShakeHand failed!"), 0);
}

TEST_F(ServerTeardownTest, DestructionWhileWaitingAndWhileCheckingTheGreeting) {
    for (bool withClient : {false, true}) {
        SCOPED_TRACE(withClient);
        // Each round makes a new server on the same name, so the second CreatePipe succeeds only
        // if the first server's pipe is gone.
        doomed.reset(new CPipeServer);
        doomed->Init();
        // The handler stays set during the destruction, unlike in UninitNow, which clears it
        // first. The silence must therefore come from the server itself.
        doomed->SetEventHandler(&events);
        ASSERT_EQ(doomed->CreatePipe(name.path.c_str()), 0);
        doomed->WaitConnect();
        if (withClient)
            peer = RawPipe::Open(name.path);
        PumpFor(50);
        ExpectEndedSilently(&ServerTeardownTest::DestroyNow);
    }
}

TEST_F(ServerTeardownTest, UninitAfterTheOutcomeWasPostedButNotYetHandled) {
    CreateAndWait();
    peer = RawPipe::Open(name.path);
    ASSERT_TRUE(peer.WriteFrame(GreetingBytes()));
    // The check passes on the connection thread; its outcome waits in the queue, undispatched.
    const ULONGLONG deadline = GetTickCount64() + kWaitMs;
    // Sleeps instead of pumping, since pumping would dispatch the outcome that has to stay in the
    // queue.
    while (texts.Count("tormek ShakeHand Succ!") == 0 && GetTickCount64() < deadline)
        Sleep(5);
    ASSERT_EQ(texts.Count("tormek ShakeHand Succ!"), 1);
    ExpectEndedSilently(&ServerTeardownTest::UninitNow);
    EXPECT_TRUE(PumpUntil([&] { return peer.PeerGone(); }, kWaitMs));
}

TEST_F(ServerTest, NoClientWithin30000MsFailsWith4) {
    CreateAndWait();
    // The limit is the server's own wait plus 10000 ms, so the server gives up well before the
    // test does.
    ASSERT_TRUE(subject.PumpUntilOutcome(kConnectWaitMs + kWaitMs));
    EXPECT_EQ(events.failed, std::vector<int32_t>{ProcMsgConnectFailed});
    // The event carries the general code for a failed connection; LastCause tells the timeout from
    // other reasons.
    EXPECT_EQ(server.LastCause(), ProcMsgConnectTimedOut);
    EXPECT_EQ(g_hServerPipe, INVALID_HANDLE_VALUE);
}

} // namespace
