/*
 * Puts one table of first frames through two tests: VerifyGreeting called directly on a raw pipe,
 * and a whole server that must turn the same verdict into events, debug text and a cause. Each
 * case carries a function that writes the frame from the client's end and the verdict expected for
 * it. A last test takes away the cipher.
 */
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

// The buffer is one byte longer than the greeting and filled with the tail, then the greeting is
// copied over the front, so only the last byte keeps the tail. A tail of 0 is accepted, '!' is
// not.
Bytes GreetingWith(uint8_t tail) {
    Bytes b(kHandshakeGreetingLen + 1, tail);
    std::copy(kHandshakeGreeting, kHandshakeGreeting + kHandshakeGreetingLen, b.begin());
    return b;
}

using Verdict = GreetingCheck::Verdict;

// What a raw client writes as its first frame, the check's verdict, and so whether the server
// lets it in and which cause it gives otherwise.
struct GreetingCase {
    std::string name;
    // Returns whether the raw write succeeded; the tests assert it, so a broken setup is not taken
    // for a verdict.
    std::function<bool(RawPipe&)> write;
    Verdict verdict;
};

// GoogleTest uses this to print the parameter by its name.
std::ostream& operator<<(std::ostream& os, const GreetingCase& c) {
    return os << c.name;
}

// A head announcing 0, 65537 or 0x80000000 is judged wrong from the length alone, with no body
// sent. A head announcing 24 is acceptable, so the check waits for a body that never comes and
// finds no greeting.
std::vector<GreetingCase> Cases() {
    return {
        {"Exact", [](RawPipe& p) { return p.WriteFrame(GreetingBytes()); }, Verdict::kGreeted},
        {"WithZero", [](RawPipe& p) { return p.WriteFrame(GreetingWith(0)); }, Verdict::kGreeted},
        {"WithNonZero", [](RawPipe& p) { return p.WriteFrame(GreetingWith('!')); },
         Verdict::kWrongGreeting},
        {"Prefix",
         [](RawPipe& p) {
             return p.WriteFrame(Bytes(kHandshakeGreeting, kHandshakeGreeting + 11));
         },
         Verdict::kWrongGreeting},
        {"FirstCharOnly", [](RawPipe& p) { return p.WriteFrame(Bytes(1, GreetingBytes()[0])); },
         Verdict::kWrongGreeting},
        {"OtherKeyPhrase",
         [](RawPipe& p) { return p.WriteFrame(GreetingBytes(), "not the key phrase!!"); },
         Verdict::kWrongGreeting},
        {"HeadAnnouncing0", [](RawPipe& p) { return p.WriteHead(0); }, Verdict::kWrongGreeting},
        {"BodyOf8", [](RawPipe& p) { return p.WriteHead(8) && p.Write(Bytes(8, 0x41)); },
         Verdict::kWrongGreeting},
        {"HeadAnnouncing65537", [](RawPipe& p) { return p.WriteHead(65537); },
         Verdict::kWrongGreeting},
        {"HeadAnnouncing0x80000000", [](RawPipe& p) { return p.WriteHead(0x80000000u); },
         Verdict::kWrongGreeting},
        {"AnotherMessageFirst",
         [](RawPipe& p) {
             return p.WriteFrame({1, 2, 3});
         },
         Verdict::kWrongGreeting},
        // These two wait out the check's 5000 ms read.
        {"Nothing", [](RawPipe&) { return true; }, Verdict::kNoGreeting},
        {"HeadOnly", [](RawPipe& p) { return p.WriteHead(24); }, Verdict::kNoGreeting},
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
    // The frame is written before the check starts, so it is already waiting in the pipe.
    ASSERT_TRUE(GetParam().write(client));
    CSymmetryCrypt cipher;
    const UniqueEvent event = UniqueEvent::Manual();
    EXPECT_EQ(VerifyGreeting(server.Handle(), event.Get(), &cipher), GetParam().verdict);
}

TEST_P(GreetingTest, TheServerReportsTheVerdictToItsOwner) {
    ServerUnderTest s;
    ASSERT_TRUE(s.Listen(name.path));
    RawPipe client = RawPipe::Open(name.path);
    ASSERT_TRUE(GetParam().write(client));
    // Twice the usual limit, 20 seconds, stays well above the 5000 ms that the silent cases take.
    ASSERT_TRUE(s.PumpUntilOutcome(2 * kWaitMs));
    const ServerHandler& events = s.events;
    CPipeServer& server = s.server;
    if (GetParam().verdict == Verdict::kGreeted) {
        EXPECT_EQ(events.connected, 1);
        EXPECT_EQ(texts.Count("tormek ShakeHand Succ!"), 1);
        EXPECT_EQ(server.IsConnected(), 1);
    } else {
        // The owner gets the same code for a wrong and for a missing greeting; LastCause separates
        // them.
        EXPECT_EQ(events.failed, std::vector<int32_t>{ProcMsgConnectFailed});
        EXPECT_EQ(texts.Count("tormek ShakeHand failed!"), 1);
        EXPECT_EQ(server.IsConnected(), 0);
        EXPECT_EQ(server.LastCause(), GetParam().verdict == Verdict::kWrongGreeting
                                          ? ProcMsgGreetingRefused
                                          : ProcMsgGreetingMissing);
        // A refused client must also see its pipe closed, not merely be left unanswered.
        EXPECT_TRUE(PumpUntil([&] { return client.PeerGone(); }, kWaitMs)) << "refused";
    }
}

INSTANTIATE_TEST_SUITE_P(FirstFrames, GreetingTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<GreetingCase>& info) {
                             // The case name becomes part of the test name, so it must be unique
                             // and free of spaces and punctuation.
                             return info.param.name;
                         });

TEST(GreetingTest, WithoutACipherNothingPasses) {
    const TestPipeName name;
    RawPipe server = RawPipe::CreateServer(name.path);
    RawPipe client = RawPipe::Open(name.path);
    // The greeting is the correct one, so only the null cipher can be the reason for the verdict.
    ASSERT_TRUE(client.WriteFrame(GreetingBytes()));
    const UniqueEvent event = UniqueEvent::Manual();
    EXPECT_EQ(VerifyGreeting(server.Handle(), event.Get(), nullptr), Verdict::kWrongGreeting);
}

} // namespace
