#include "transport/CPipeGameReceive.h"
#include "transport/CSymmetryCrypt.h"
#include "DebugTextCapture.h"
#include "ForgedMessages.h"
#include "FullQueue.h"
#include "MessagePump.h"
#include "transport/PipeMsgHead.h"
#include "RawPipe.h"
#include "ResourceProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr char kBreakText[] = "Exception Break the Thread";
constexpr char kHeadText[] = "Exception log out the Thread Read the HeadData";
constexpr char kDataText[] = "Exception log out the Thread Read the Data";
constexpr unsigned kWaitMs = 10000;

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// First in this executable: no receiver has been started in the process yet.
TEST(ReceiverWindowTest, ClassesAreNumberedFromOneAndTitledAlike) {
    ASSERT_EQ(g_nReceiveWndCount, 0);
    const TestPipeName name;
    RawPipe server = RawPipe::CreateServer(name.path);
    RawPipe peer = RawPipe::Open(name.path);
    CSymmetryCrypt cipher;
    CPipeGameReceive first, second;
    first.Start(server.Field(), &cipher);
    second.Start(server.Field(), &cipher); // never read from: stopped before the pipe goes
    EXPECT_EQ(ClassOf(first.GetWindow()), "VexlorProcPipeGameReceive1");
    EXPECT_EQ(ClassOf(second.GetWindow()), "VexlorProcPipeGameReceive2");
    char title[64] = {};
    GetWindowTextA(second.GetWindow(), title, sizeof title);
    EXPECT_STREQ(title, "VexlorProcPipeGameReceive2");
    second.Close();
    first.Close();
}

// A receiver on the server end of a pipe; the test writes frames into the client end.
class ReceiverTest : public ::testing::Test, public CPipeGameReceiveEventHandler {
  protected:
    void SetUp() override {
        server = RawPipe::CreateServer(name.path);
        peer = RawPipe::Open(name.path);
        ASSERT_TRUE(server.Valid());
        ASSERT_TRUE(peer.Valid());
    }

    void TearDown() override { receiver.Close(); }

    void Start() {
        receiver.Start(server.Field(), &cipher);
        receiver.SetEventHandler(this);
    }

    void OnPipeData(int32_t length, const uint8_t* data) override {
        received.emplace_back(data, data + length);
    }
    void OnPipeBroken() override { ++broken; }

    // The reader posts before it writes its text: wait for both.
    bool PumpUntilText(const char* text, int count) {
        return PumpUntil([&] { return texts.Count(text) >= count; }, kWaitMs);
    }
    bool PumpUntilBroken() {
        return PumpUntil([this] { return broken > 0; }, kWaitMs);
    }
    // True once the reader has taken every message written so far.
    bool PumpUntilDrained() {
        return PumpUntil(
            [this] {
                DWORD avail = 1;
                PeekNamedPipe(server.Handle(), nullptr, 0, nullptr, &avail, nullptr);
                return avail == 0;
            },
            kWaitMs);
    }

    const TestPipeName name;
    RawPipe server, peer;
    CSymmetryCrypt cipher;
    DebugTextCapture texts;
    std::vector<Bytes> received;
    int broken = 0;
    CPipeGameReceive receiver; // last: it stops before the pipes close
};

TEST_F(ReceiverTest, DeliversEveryMessageWholeAndInOrder) {
    Start();
    const std::vector<size_t> sizes = {0, 1, 6, 7, 4096, size_t(kMaxMessageLen)};
    for (size_t size : sizes)
        ASSERT_TRUE(peer.WriteFrame(PatternBytes(size, uint8_t(size)))) << size;
    ASSERT_TRUE(PumpUntil([&] { return received.size() == sizes.size(); }, kWaitMs));
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(received[i], PatternBytes(sizes[i], uint8_t(sizes[i]))) << sizes[i];
    EXPECT_EQ(broken, 0);
}

// Another process may post anything to the delivery window: only its own reader's messages reach
// the handler, and forged ones are left alone, their lParam neither freed nor read.
TEST_F(ReceiverTest, MessagesThatDoNotNameTheReceiverAreLeftAlone) {
    Start();
    ASSERT_GT(PostForgedPipeMessages(), 0);
    PumpFor(200);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(broken, 0);
    ASSERT_TRUE(peer.WriteFrame(Bytes{7, 8, 9}));
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 1; }, kWaitMs));
    EXPECT_EQ(received[0], (Bytes{7, 8, 9}));
    EXPECT_EQ(broken, 0);
}

TEST_F(ReceiverTest, DropsABodyThatDoesNotDecryptAndReadsTheNextFrame) {
    Start();
    struct Case {
        const char* what;
        uint32_t bodyLen;
        Bytes body;
    };
    const std::vector<Case> cases = {
        {"empty body", 0, {}},
        {"8-byte body", 8, Bytes(8, 0x11)},
        {"not a multiple of 8", 20, Bytes(20, 0x22)},
        {"random bytes", 24, PatternBytes(24, 9)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(peer.WriteHead(c.bodyLen)) << c.what;
        if (!c.body.empty()) {
            ASSERT_TRUE(peer.Write(c.body)) << c.what;
        }
        ASSERT_TRUE(peer.WriteFrame(PatternBytes(5, uint8_t(received.size())))) << c.what;
    }
    ASSERT_TRUE(peer.WriteFrame(Bytes{1, 2, 3}, "another phrase 20 ch"));
    ASSERT_TRUE(peer.WriteFrame(Bytes{4, 5, 6}));
    ASSERT_TRUE(PumpUntil([&] { return received.size() == cases.size() + 1; }, kWaitMs));
    PumpFor(100);
    ASSERT_EQ(received.size(), cases.size() + 1);
    EXPECT_EQ(received.back(), (Bytes{4, 5, 6}));
    EXPECT_EQ(broken, 0);
}

TEST_F(ReceiverTest, AHeadThatArrivesShortEndsTheReaderOnce) {
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(peer.Write(five, sizeof five)); // there before the first read: it returns at once
    Start();
    ASSERT_TRUE(PumpUntilBroken());
    ASSERT_TRUE(peer.WriteFrame(Bytes{7}));
    PumpFor(200);
    EXPECT_EQ(broken, 1);
    EXPECT_TRUE(received.empty());
    ASSERT_TRUE(PumpUntilText(kBreakText, 1));
    EXPECT_EQ(texts.Count(kBreakText), 1);
}

TEST_F(ReceiverTest, AnOversizeHeadIsReportedAsABrokenPipe) {
    for (uint32_t bodyLen : {kMaxBodyLen + 1, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bodyLen);
        receiver.Close();
        broken = 0;
        texts.Clear();
        Start();
        ASSERT_TRUE(peer.WriteHead(bodyLen));
        ASSERT_TRUE(PumpUntilBroken());
        ASSERT_TRUE(PumpUntilText(kHeadText, 1));
        EXPECT_TRUE(received.empty());
    }
}

TEST_F(ReceiverTest, APeerThatGoesIsReportedOnce) {
    Start();
    ASSERT_TRUE(peer.WriteFrame(Bytes{1}));
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 1; }, kWaitMs));
    peer.Close();
    ASSERT_TRUE(PumpUntilBroken());
    ASSERT_TRUE(PumpUntilText(kHeadText, 1));
    PumpFor(100);
    EXPECT_EQ(broken, 1);
    EXPECT_EQ(texts.Count(kHeadText), 1);
}

TEST_F(ReceiverTest, ABodyThatNeverComesIsReportedWithTheDataText) {
    Start();
    ASSERT_TRUE(peer.WriteHead(24));
    ASSERT_TRUE(PumpUntilDrained()); // the reader took the head and waits for the body
    peer.Close();
    ASSERT_TRUE(PumpUntilBroken());
    ASSERT_TRUE(PumpUntilText(kDataText, 2));
}

TEST_F(ReceiverTest, StoppingTheReaderStillReportsTheBrokenPipe) {
    Start();
    receiver.StopReader(); // the reader has ended: its text is written
    EXPECT_EQ(texts.Count(kHeadText), 1);
    ASSERT_TRUE(PumpUntilBroken());
}

class FullQueueTest : public ReceiverTest {
  protected:
    FullQueue full; // outlives TearDown, which ends the reader
};

TEST_F(FullQueueTest, MessagesWaitForRoomInsteadOfBeingDropped) {
    full.Refuse(30);
    Start();
    for (uint8_t i = 0; i < 5; ++i)
        ASSERT_TRUE(peer.WriteFrame(PatternBytes(100, i)));
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 5; }, kWaitMs));
    for (uint8_t i = 0; i < 5; ++i)
        EXPECT_EQ(received[i], PatternBytes(100, i)) << int(i);
    EXPECT_EQ(full.Refused(), 30);
    EXPECT_EQ(broken, 0);
}

TEST_F(FullQueueTest, TheEndWaitsForRoomAndComesOnceAfterTheMessages) {
    Start();
    ASSERT_TRUE(peer.WriteFrame(Bytes{1}));
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 1; }, kWaitMs));
    full.Refuse(20);
    ASSERT_TRUE(peer.WriteFrame(Bytes{2}));
    peer.Close();
    ASSERT_TRUE(PumpUntilBroken());
    PumpFor(100);
    EXPECT_EQ(broken, 1);
    EXPECT_EQ(received.size(), 2u);
    EXPECT_EQ(full.Refused(), 20);
}

// The queue stays full until the owner stops the reader (ClosePipe does): the reader cannot post
// the end, and the owner delivers it from its loop, once, after what was already queued.
TEST_F(FullQueueTest, AnEndTheStoppedReaderCouldNotPostStillComesOnce) {
    Start();
    ASSERT_TRUE(peer.WriteFrame(Bytes{1}));
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 1; }, kWaitMs));
    full.Refuse(1 << 30);
    receiver.StopReader();
    EXPECT_GT(full.Refused(), 0);
    full.Refuse(0);
    ASSERT_TRUE(PumpUntilBroken());
    PumpFor(100);
    EXPECT_EQ(broken, 1);
    receiver.StopReader(); // nothing more is owed
    PumpFor(100);
    EXPECT_EQ(broken, 1);
}

TEST_F(ReceiverTest, AWindowGoneBeforeTheBodyEndsTheReaderWithoutPosting) {
    Start();
    DestroyWindow(receiver.GetWindow());
    ASSERT_TRUE(peer.WriteFrame(Bytes{1, 2}));
    ASSERT_TRUE(PumpUntil([&] { return texts.Count(kDataText) == 1; }, kWaitMs));
    receiver.StopReader();
    PumpFor(100);
    EXPECT_EQ(texts.Count(kDataText), 1);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(broken, 0);
}

TEST_F(ReceiverTest, CloseDropsWhatIsStillQueuedWithoutCallingBack) {
    Start();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(peer.WriteFrame(PatternBytes(100, uint8_t(i))));
    // Wait, without dispatching, until the reader has taken the frames and posted one.
    const ULONGLONG deadline = GetTickCount64() + kWaitMs;
    MSG msg;
    DWORD avail = 1;
    while (GetTickCount64() < deadline &&
           !(PeekNamedPipe(server.Handle(), nullptr, 0, nullptr, &avail, nullptr) && avail == 0 &&
             PeekMessageA(&msg, receiver.GetWindow(), WM_PIPE_DATA, WM_PIPE_DATA, PM_NOREMOVE)))
        Sleep(5);
    ASSERT_EQ(avail, 0u);
    receiver.Close();
    PumpFor(100);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(broken, 0);
}

TEST_F(ReceiverTest, WithoutAnEventHandlerMessagesAreDroppedSilently) {
    Start();
    receiver.ClearEventHandler();
    ASSERT_TRUE(peer.WriteFrame(Bytes{1, 2}));
    ASSERT_TRUE(PumpUntilDrained());
    PumpFor(100);
    EXPECT_TRUE(received.empty());
    peer.Close();
    PumpFor(100);
    EXPECT_EQ(broken, 0);
}

TEST_F(ReceiverTest, AnInvalidHandleStartsNothing) {
    HANDLE none = INVALID_HANDLE_VALUE;
    CPipeGameReceive idle; // makes the receiver's own end event
    const DWORD before = ResourceProbe::Handles();
    idle.Start(&none, &cipher);
    EXPECT_EQ(idle.GetWindow(), nullptr);
    EXPECT_EQ(ResourceProbe::Handles(), before);
    idle.Close();
}

TEST_F(ReceiverTest, StartAndCloseLeaveNoHandleBehind) {
    Start(); // the process's first thread and window cost handles of Wine's own, once
    receiver.Close();
    PumpFor(50);
    const DWORD before = ResourceProbe::Handles();
    for (int i = 0; i < 50; ++i) {
        Start();
        receiver.Close();
    }
    PumpFor(50);
    EXPECT_EQ(ResourceProbe::Handles(), before);
}

} // namespace
