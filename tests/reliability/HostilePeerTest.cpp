// Every misbehaviour of a peer, against every kind of channel end this executable supplies
// (HostEndpointKinds): what the host hears and on which thread, that nothing accepted is lost,
// and that the next connection works.
#include "pipe/CPipeClient.h"
#include "transport/ChannelSettings.h"
#include "transport/CPipeGameSend.h"
#include "DebugTextCapture.h"
#include "HostEndpoint.h"
#include "PeerProgram.h"
#include "MessagePump.h"
#include "transport/PipePath.h"
#include "transport/PipeMsgHead.h"
#include "ResourceProbe.h"
#include "SecretScan.h"
#include "SequencedPayload.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Steps = std::vector<std::string>;

constexpr DWORD kEventTimeoutMs = 20000;
constexpr DWORD kPeerExitMs = 20000;
// The peer host that goes busy, built on the same kind of channel end as this executable's.
#ifndef VEXLOR_STALL_PEER
#define VEXLOR_STALL_PEER "stall_peer"
#endif
constexpr const char* kStallPeer = VEXLOR_STALL_PEER;
// Full counts are for scripts/reliability (VEXLOR_FULL_COUNTS=1); ctest runs the same cases
// with fewer messages.
bool FullCounts() {
    return std::getenv("VEXLOR_FULL_COUNTS") != nullptr;
}
unsigned long Scaled(unsigned long full, unsigned long fast) {
    return FullCounts() ? full : fast;
}

std::string Str(unsigned long n) {
    return std::to_string(n);
}

// One channel end and the peer that it talks to; the kind of end comes from the derived test.
class ChannelEndFixture : public ::testing::Test {
  protected:
    void Begin(const HostEndpointKind& kind) {
        kind_ = kind;
        host = kind_.make();
    }

    void TearDown() override {
        if (host)
            host->Release();
        peer.reset();
        EXPECT_FALSE(SecretScan::AnyIn(capture.Texts())) << "a setting reached a debug text";
    }

    // Starts the peer with the steps that open a connection, then these, and connects.
    bool Open(HostEndpoint& end, const Steps& then) {
        shortName = end.Prepare();
        if (shortName.empty())
            return false;
        path = kPipePathPrefix + shortName;
        Steps steps{path};
        NamedEvent listening;
        if (end.IsServer())
            steps.insert(steps.end(), {"open", "5000", "greet"});
        else
            steps.insert(steps.end(),
                         {"listen", "ready", listening.Name(), "accept", "10000", "expectgreet"});
        steps.insert(steps.end(), then.begin(), then.end());
        peer.reset(new PeerProgram(steps));
        if (!peer->Started() || (!end.IsServer() && !listening.Wait(10000)))
            return false;
        return end.Connect(shortName, kEventTimeoutMs);
    }

    bool PumpUntilDisconnected() {
        return PumpUntil([&] { return host->Log().Count(HostEventLog::kDisconnected) > 0; },
                         kEventTimeoutMs);
    }

    bool PumpUntilReceived(uint64_t count, DWORD timeoutMs = kEventTimeoutMs) {
        return PumpUntil([&] { return host->Log().Tracker().Received() >= count; }, timeoutMs);
    }

    // One connection, one end: connected once, every event on this thread, nothing after the
    // disconnect, and the messages that arrived are whole and in order.
    void ExpectOrderlyLog() {
        const HostEventLog& log = host->Log();
        EXPECT_EQ(log.Count(HostEventLog::kConnected), 1);
        EXPECT_EQ(log.Count(HostEventLog::kConnectFailed), 0);
        EXPECT_LE(log.Count(HostEventLog::kDisconnected), 1);
        EXPECT_TRUE(log.AllOn(GetCurrentThreadId()));
        EXPECT_TRUE(log.NothingAfterDisconnect());
        EXPECT_TRUE(log.Tracker().Clean())
            << "lost " << log.Tracker().Lost() << ", reordered " << log.Tracker().Reordered()
            << ", corrupt " << log.Tracker().Corrupt();
    }

    // What went before has not worn the library: a new end talks to a well-behaved peer both
    // ways. The peer leaves once it has read both messages, and that is the end the host hears.
    void ExpectFreshConnectionWorks() {
        host->Release();
        host = kind_.make();
        ASSERT_TRUE(Open(*host, {"valid", "3", "64", "sink", "2"}));
        EXPECT_TRUE(PumpUntilReceived(3));
        EXPECT_EQ(host->Send(SequencedPayload::Make(0, 100)), 1);
        EXPECT_EQ(host->Send(SequencedPayload::Make(1, kMaxMessageLen)), 1);
        EXPECT_TRUE(PumpUntilDisconnected());
        EXPECT_EQ(peer->Wait(kPeerExitMs), 0) << "the peer did not get both messages";
        host->ClosePipe();
        ExpectOrderlyLog();
        EXPECT_EQ(host->Log().Tracker().Received(), 3u);
    }

    HostEndpointKind kind_{};
    std::unique_ptr<HostEndpoint> host;
    std::unique_ptr<PeerProgram> peer;
    std::string shortName, path;
    DebugTextCapture capture;
};

struct Misbehaviour {
    const char* name;
    Steps steps;
    uint64_t delivered; // sequenced messages that must arrive before the end
};

const Misbehaviour kMisbehaviours[] = {
    {"RandomBytes", {"random", "40", "linger", "2000"}, 0},
    {"FiveByteHead", {"valid", "1", "64", "bytes", "5", "linger", "2000"}, 1},
    {"HeadAnnouncingZeroThenAFrame", {"head", "0", "valid", "3", "64", "linger", "2000"}, 3},
    {"EightByteBodyThenAFrame",
     {"head", "8", "bytes", "8", "valid", "3", "64", "linger", "2000"},
     3},
    {"HeadAnnouncing65537",
     {"valid", "2", "64", "head", "65537", "valid", "3", "64", "linger", "2000"},
     2},
    {"HeadAnnouncing0x7fffffff", {"head", "0x7fffffff", "valid", "3", "64", "linger", "2000"}, 0},
    {"HeadAnnouncing0xffffffff", {"head", "0xffffffff", "valid", "3", "64", "linger", "2000"}, 0},
    {"BodyShorterThanAnnouncedThenSilence",
     {"valid", "2", "64", "head", "64", "bytes", "10", "linger", "2000"},
     2},
    {"FrameCutByExit", {"valid", "2", "64", "half", "4000", "exit"}, 2},
    {"ExitBetweenHeadAndBody", {"valid", "2", "64", "head", "24", "exit"}, 2},
};

void PrintTo(const Misbehaviour& m, std::ostream* os) {
    *os << m.name;
}

class MisbehaviourTest
    : public ChannelEndFixture,
      public ::testing::WithParamInterface<std::tuple<HostEndpointKind, Misbehaviour>> {
  protected:
    void SetUp() override { Begin(std::get<0>(GetParam())); }
};

// Whatever arrives, the host hears one disconnect at the latest when the peer goes, keeps every
// whole message that came before it, and still believes itself connected until it closes: the
// peer going changes no state.
TEST_P(MisbehaviourTest, HostHearsOneEndAndKeepsWhatCameBefore) {
    const Misbehaviour& m = std::get<1>(GetParam());
    ASSERT_TRUE(Open(*host, m.steps));
    ASSERT_TRUE(PumpUntilDisconnected());
    PumpFor(100); // a second report would be queued by now
    ExpectOrderlyLog();
    EXPECT_EQ(host->Log().Count(HostEventLog::kDisconnected), 1);
    EXPECT_EQ(host->Log().Tracker().Received(), m.delivered);
    EXPECT_EQ(host->IsConnected(), 1);
    host->ClosePipe();
    EXPECT_EQ(host->IsConnected(), 0);
    EXPECT_GE(peer->Wait(kPeerExitMs), 0);
    ExpectFreshConnectionWorks();
}

INSTANTIATE_TEST_SUITE_P(Peer, MisbehaviourTest,
                         ::testing::Combine(::testing::ValuesIn(HostEndpointKinds()),
                                            ::testing::ValuesIn(kMisbehaviours)),
                         [](const ::testing::TestParamInfo<MisbehaviourTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

class HostilePeerTest : public ChannelEndFixture,
                        public ::testing::WithParamInterface<HostEndpointKind> {
  protected:
    void SetUp() override { Begin(GetParam()); }

    // Receives a flood of count messages of size bytes; every one must arrive, in order, while
    // the heap never holds more than heapBound bytes above where it started.
    void ExpectFloodDelivered(unsigned long count, unsigned long size, uint64_t heapBound) {
        const uint64_t start = ResourceProbe::TakeMemory().heapBytes;
        uint64_t peak = start;
        ULONGLONG nextSample = 0;
        ASSERT_TRUE(Open(*host, {"valid", Str(count), Str(size), "gone", "600000"}));
        // Sampled while the pump runs, so a backlog is seen while it grows.
        const bool all = PumpUntil(
            [&] {
                if (GetTickCount64() >= nextSample) {
                    nextSample = GetTickCount64() + 250;
                    const uint64_t now = ResourceProbe::TakeMemory().heapBytes;
                    peak = now > peak ? now : peak;
                }
                return host->Log().Tracker().Received() >= count;
            },
            FullCounts() ? 600000 : 100000);
        EXPECT_TRUE(all) << "received " << host->Log().Tracker().Received() << " of " << count;
        EXPECT_EQ(host->Log().Tracker().Received(), count);
        ExpectOrderlyLog();
        EXPECT_LT(peak - start, heapBound) << "peak heap growth " << (peak - start);
        std::printf("flood of %lu x %lu bytes: peak heap growth %llu bytes\n", count, size,
                    static_cast<unsigned long long>(peak - start));
        host->ClosePipe();
        EXPECT_EQ(peer->Wait(kPeerExitMs), 0);
    }
};

TEST_P(HostilePeerTest, PeerKilledMidStreamLosesNothingThatArrived) {
    ASSERT_TRUE(Open(*host, {"valid", "0", "200"}));
    ASSERT_TRUE(PumpUntilReceived(500));
    peer->Kill();
    ASSERT_TRUE(PumpUntilDisconnected());
    PumpFor(100);
    ExpectOrderlyLog();
    EXPECT_EQ(host->Log().Count(HostEventLog::kDisconnected), 1);
    EXPECT_GE(host->Log().Tracker().Received(), 500u);
    ExpectFreshConnectionWorks();
}

// The peer stays connected and reads nothing: the pipe's buffers fill, and a send fails after the
// bounded wait and gives the host thread back. Its head went out without its body, so the channel
// ends there: the host hears the end once, through its message loop, and IsConnected says so.
TEST_P(HostilePeerTest, PeerThatStopsReadingFailsTheSendWithinTheBound) {
    ASSERT_TRUE(Open(*host, {"linger", "60000"}));
    const std::vector<uint8_t> big = SequencedPayload::Make(0, kMaxMessageLen);
    int32_t sent = 1;
    ULONGLONG took = 0;
    for (int i = 0; i < 10 && sent == 1; ++i) {
        const ULONGLONG start = GetTickCount64();
        sent = host->Send(big);
        took = GetTickCount64() - start;
    }
    EXPECT_NE(sent, 1) << "ten 65526-byte messages fitted into 4096-byte buffers";
    EXPECT_LT(took, kSendBoundMs * 2 + 3000u) << "head and body each wait once";
    EXPECT_EQ(host->IsConnected(), 0);
    ASSERT_TRUE(PumpUntilDisconnected());
    PumpFor(200);
    EXPECT_EQ(host->Log().Count(HostEventLog::kDisconnected), 1);
    host->ClosePipe();
    EXPECT_EQ(host->IsConnected(), 0);
    ExpectOrderlyLog();
    ExpectFreshConnectionWorks();
}

// The peer is a host of the library that goes busy for longer than the send bound while this end
// sends several MiB: its reader stops at its queue budget, the pipe fills and a frame is cut. From
// then on this end refuses to send, without waiting, and hears the end once; the peer, pumping
// again, gets every message that was reported sent, whole and in order, and then the end, once.
TEST_P(HostilePeerTest, StalledPeerHostSeesWholeFramesThenOneCleanEnd) {
    const DWORD kStallMs = kSendBoundMs + 4000;
    const std::string stallMs = Str(kStallMs);
    std::unique_ptr<PeerProgram> stalled;
    if (host->IsServer()) {
        shortName = host->Prepare();
        ASSERT_FALSE(shortName.empty());
        stalled.reset(new PeerProgram(kStallPeer, {"client", shortName, stallMs}));
    } else {
        char file[MAX_PATH];
        std::snprintf(file, sizeof file, "stall_peer_%lu.txt", GetCurrentProcessId());
        DeleteFileA(file);
        stalled.reset(new PeerProgram(kStallPeer, {"server", file, stallMs}));
        ASSERT_TRUE(PumpUntil([&] { return bool(std::ifstream(file) >> shortName); }, 10000));
        DeleteFileA(file);
    }
    ASSERT_TRUE(stalled->Started());
    ASSERT_TRUE(host->Connect(shortName, kEventTimeoutMs));

    const ULONGLONG begin = GetTickCount64();
    uint32_t accepted = 0;
    // 200 of the largest messages are some 13 MiB, far more than the peer's queue and pipe hold.
    while (accepted < 200 && host->Send(SequencedPayload::Make(accepted, kMaxMessageLen)) == 1)
        ++accepted;
    ASSERT_LT(accepted, 200u) << "every send went through: the peer did not stall";
    EXPECT_LT(GetTickCount64() - begin, ULONGLONG(kStallMs))
        << "the failed send outwaited the stall";
    EXPECT_EQ(host->IsConnected(), 0);
    const ULONGLONG refusedAt = GetTickCount64();
    EXPECT_EQ(host->Send(SequencedPayload::Make(accepted, 64)), 0);
    EXPECT_LT(GetTickCount64() - refusedAt, 1000u) << "a send after the cut frame waited";
    ASSERT_TRUE(PumpUntilDisconnected());
    PumpFor(200);
    EXPECT_EQ(host->Log().Count(HostEventLog::kDisconnected), 1);
    ExpectOrderlyLog();
    EXPECT_EQ(stalled->Wait(kStallMs + kPeerExitMs), int(accepted))
        << "the peer's count of whole messages (100000 and above: its stream or its end was wrong)";
    host->ClosePipe();
    EXPECT_EQ(host->IsConnected(), 0);
}

TEST_P(HostilePeerTest, FloodOfSmallMessagesArrivesWholeAndInOrder) {
    ExpectFloodDelivered(Scaled(100000, 5000), 16, 16u << 20);
}

TEST_P(HostilePeerTest, FloodOfLargestMessagesArrivesWholeAndInOrder) {
    ExpectFloodDelivered(Scaled(1000, 60), kMaxMessageLen, 24u << 20);
}

// The host sends as fast as it can; the peer reads every message, checks it, and then leaves,
// which is the end the host hears.
TEST_P(HostilePeerTest, HostFloodingThePeerDeliversEveryMessageInOrder) {
    const unsigned long small = Scaled(100000, 2000), large = Scaled(1000, 40);
    ASSERT_TRUE(Open(*host, {"sink", Str(small + large)}));
    uint32_t seq = 0;
    for (unsigned long i = 0; i < small; ++i)
        ASSERT_EQ(host->Send(SequencedPayload::Make(seq++, 16)), 1) << "message " << i;
    for (unsigned long i = 0; i < large; ++i)
        ASSERT_EQ(host->Send(SequencedPayload::Make(seq++, kMaxMessageLen)), 1) << "message " << i;
    EXPECT_EQ(peer->Wait(FullCounts() ? 600000 : kPeerExitMs), 0) << "the peer missed a message";
    EXPECT_TRUE(PumpUntilDisconnected());
    host->ClosePipe();
    ExpectOrderlyLog();
}

// A host thread that is busy for a while (a game loading a level) does not let the reader pile
// the peer's flood up in its message queue: the backlog stays bounded, the pipe holds the rest
// back, and nothing is lost once the host pumps again.
TEST_P(HostilePeerTest, HostThatStopsPumpingHoldsABoundedBacklogAndLosesNothing) {
    const unsigned long count = 300;
    const uint64_t start = ResourceProbe::TakeMemory().heapBytes;
    ASSERT_TRUE(Open(*host, {"valid", Str(count), Str(kMaxMessageLen), "gone", "60000"}));
    Sleep(3000); // busy, not pumping: everything the peer wrote by now could be queued
    const uint64_t backlog = ResourceProbe::TakeMemory().heapBytes - start;
    EXPECT_LT(backlog, 8u << 20) << "the reader queued " << backlog << " bytes for a busy host";
    EXPECT_TRUE(PumpUntilReceived(count));
    EXPECT_EQ(host->Log().Tracker().Received(), count);
    ExpectOrderlyLog();
    host->ClosePipe();
    EXPECT_EQ(peer->Wait(kPeerExitMs), 0);
}

// What a send accepted is the peer's even when the host closes before the peer has read it:
// closing must not throw away what is still in the pipe.
TEST_P(HostilePeerTest, MessagesSentRightBeforeClosePipeStillReachThePeer) {
    NamedEvent closed;
    ASSERT_TRUE(Open(*host, {"wait", closed.Name(), "sink", "3", "gone", "10000"}));
    for (uint32_t seq = 0; seq < 3; ++seq)
        ASSERT_EQ(host->Send(SequencedPayload::Make(seq, 64)), 1);
    host->ClosePipe();
    closed.Signal();
    EXPECT_EQ(peer->Wait(kPeerExitMs), 0) << "the peer did not get all three messages";
}

// Server: a second client is turned away within the bound, and the first goes on as before.
// Client: a pipe that another client holds is given up within the bound, with code 12.
TEST_P(HostilePeerTest, SecondClientIsRefusedAndTheFirstIsUndisturbed) {
    NamedEvent refused;
    if (host->IsServer()) {
        ASSERT_TRUE(Open(*host, {"wait", refused.Name(), "valid", "3", "64", "sink", "1"}));
        PeerProgram second({path, "refused", "1000"});
        EXPECT_EQ(second.Wait(kPeerExitMs), 0) << "the second client got in, or waited too long";
        refused.Signal();
        EXPECT_TRUE(PumpUntilReceived(3));
        EXPECT_EQ(host->Send(SequencedPayload::Make(0, 64)), 1);
        EXPECT_TRUE(PumpUntilDisconnected());
        EXPECT_EQ(peer->Wait(kPeerExitMs), 0);
        ExpectOrderlyLog();
        return;
    }
    shortName = host->Prepare();
    path = kPipePathPrefix + shortName;
    NamedEvent listening, held;
    peer.reset(new PeerProgram(
        {path, "listen", "ready", listening.Name(), "accept", "10000", "linger", "30000"}));
    ASSERT_TRUE(listening.Wait(10000));
    PeerProgram first({path, "open", "5000", "ready", held.Name(), "linger", "30000"});
    ASSERT_TRUE(held.Wait(10000));
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(host->Connect(shortName, kEventTimeoutMs));
    EXPECT_LT(GetTickCount64() - start, kClientBusyWaitMs + 2000u);
    ASSERT_EQ(host->Log().Count(HostEventLog::kConnectFailed), 1);
    EXPECT_EQ(host->Log().Entries().back().code, ProcMsgNoSuchPipe);
    EXPECT_EQ(host->IsConnected(), 0);
    EXPECT_EQ(first.Wait(0), -1) << "the first client was thrown out";
}

INSTANTIATE_TEST_SUITE_P(Peer, HostilePeerTest, ::testing::ValuesIn(HostEndpointKinds()),
                         [](const ::testing::TestParamInfo<HostEndpointKind>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
