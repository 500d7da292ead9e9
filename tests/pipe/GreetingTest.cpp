#include "pipe/CPipeServer.h"
#include "transport/ChannelSettings.h"
#include "DebugTextCapture.h"
#include "MessagePump.h"
#include "RawPipe.h"
#include "ServerUnderTest.h"
#include "pipe/VerifyGreeting.h"
#include "win32/UniqueEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr unsigned kWaitMs = 10000;

Bytes GreetingWith(uint8_t tail) {
    Bytes b(kHandshakeGreetingLen + 1, tail);
    std::copy(kHandshakeGreeting, kHandshakeGreeting + kHandshakeGreetingLen, b.begin());
    return b;
}

// What a raw client writes as its first frame, and whether the server lets it in.
struct GreetingCase {
    std::string name;
    std::function<bool(RawPipe&)> write;
    bool passes;
};

std::ostream& operator<<(std::ostream& os, const GreetingCase& c) {
    return os << c.name;
}

std::vector<GreetingCase> Cases() {
    return {
        {"Exact", [](RawPipe& p) { return p.WriteFrame(GreetingBytes()); }, true},
        {"WithZero", [](RawPipe& p) { return p.WriteFrame(GreetingWith(0)); }, true},
        {"WithNonZero", [](RawPipe& p) { return p.WriteFrame(GreetingWith('!')); }, false},
        {"Prefix",
         [](RawPipe& p) {
             return p.WriteFrame(Bytes(kHandshakeGreeting, kHandshakeGreeting + 11));
         },
         false},
        {"FirstCharOnly", [](RawPipe& p) { return p.WriteFrame(Bytes(1, GreetingBytes()[0])); },
         false},
        {"OtherKeyPhrase",
         [](RawPipe& p) { return p.WriteFrame(GreetingBytes(), "not the key phrase!!"); }, false},
        {"HeadAnnouncing0", [](RawPipe& p) { return p.WriteHead(0); }, false},
        {"BodyOf8", [](RawPipe& p) { return p.WriteHead(8) && p.Write(Bytes(8, 0x41)); }, false},
        {"HeadAnnouncing65537", [](RawPipe& p) { return p.WriteHead(65537); }, false},
        {"HeadAnnouncing0x80000000", [](RawPipe& p) { return p.WriteHead(0x80000000u); }, false},
        {"AnotherMessageFirst",
         [](RawPipe& p) {
             return p.WriteFrame({1, 2, 3});
         },
         false},
        // These two wait out the check's 5000 ms read.
        {"Nothing", [](RawPipe&) { return true; }, false},
        {"HeadOnly", [](RawPipe& p) { return p.WriteHead(24); }, false},
    };
}

class GreetingTest : public ::testing::TestWithParam<GreetingCase> {
  protected:
    const TestPipeName name;
    DebugTextCapture texts;
};

TEST_P(GreetingTest, VerifyGreetingJudgesTheFirstFrame) {
    RawPipe server = RawPipe::CreateServer(name.path);
    RawPipe client = RawPipe::Open(name.path);
    ASSERT_TRUE(GetParam().write(client));
    CSymmetryCrypt cipher;
    const UniqueEvent event = UniqueEvent::Manual();
    EXPECT_EQ(VerifyGreeting(server.Handle(), event.Get(), &cipher), GetParam().passes);
}

TEST_P(GreetingTest, TheServerReportsTheVerdictToItsOwner) {
    ServerUnderTest s;
    ASSERT_TRUE(s.Listen(name.path));
    RawPipe client = RawPipe::Open(name.path);
    ASSERT_TRUE(GetParam().write(client));
    ASSERT_TRUE(s.PumpUntilOutcome(2 * kWaitMs));
    const ServerHandler& events = s.events;
    CPipeServer& server = s.server;
    if (GetParam().passes) {
        EXPECT_EQ(events.connected, 1);
        EXPECT_EQ(texts.Count("tormek ShakeHand Succ!"), 1);
        EXPECT_EQ(server.IsConnected(), 1);
    } else {
        EXPECT_EQ(events.failed, std::vector<int32_t>{ProcMsgConnectFailed});
        EXPECT_EQ(texts.Count("tormek ShakeHand failed!"), 1);
        EXPECT_EQ(server.IsConnected(), 0);
        EXPECT_TRUE(PumpUntil([&] { return client.PeerGone(); }, kWaitMs)) << "refused";
    }
}

INSTANTIATE_TEST_SUITE_P(FirstFrames, GreetingTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<GreetingCase>& info) {
                             return info.param.name;
                         });

TEST(GreetingTest, WithoutACipherNothingPasses) {
    const TestPipeName name;
    RawPipe server = RawPipe::CreateServer(name.path);
    RawPipe client = RawPipe::Open(name.path);
    ASSERT_TRUE(client.WriteFrame(GreetingBytes()));
    const UniqueEvent event = UniqueEvent::Manual();
    EXPECT_FALSE(VerifyGreeting(server.Handle(), event.Get(), nullptr));
}

} // namespace
