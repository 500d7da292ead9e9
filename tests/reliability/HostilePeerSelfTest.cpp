#include "transport/ChannelSettings.h"
#include "PeerProgram.h"
#include "RawPipe.h"
#include "SecretScan.h"
#include "SequenceTracker.h"
#include "SequencedPayload.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The hostile peer is the yardstick of the other tests here, so it is checked against itself
// first: two copies, one as server and one as client, speak the channel's format to each other.
TEST(HostilePeer, TwoCopiesSpeakTheFrameFormatBothWays) {
    const std::string path = TestPipeName().path;
    NamedEvent listening;
    PeerProgram server({path, "listen", "ready", listening.Name(), "accept", "10000", "expectgreet",
                        "sink", "50", "valid", "20", "65526", "gone", "10000"});
    ASSERT_TRUE(listening.Wait(10000));
    PeerProgram client({path, "open", "5000", "greet", "valid", "50", "300", "sink", "20"});
    EXPECT_EQ(client.Wait(30000), 0);
    EXPECT_EQ(server.Wait(30000), 0);
}

TEST(HostilePeer, ASecondClientIsRefusedWithinTheBound) {
    const std::string path = TestPipeName().path;
    NamedEvent listening, held;
    PeerProgram server(
        {path, "listen", "ready", listening.Name(), "accept", "10000", "gone", "20000"});
    ASSERT_TRUE(listening.Wait(10000));
    PeerProgram first({path, "open", "5000", "ready", held.Name(), "linger", "20000"});
    ASSERT_TRUE(held.Wait(10000));
    PeerProgram second({path, "refused", "500"});
    EXPECT_EQ(second.Wait(10000), 0);
    first.Kill();
    EXPECT_EQ(server.Wait(10000), 0);
}

// The secrecy checks of the other tests rely on the scan finding what it looks for.
TEST(SecretScan, FindsEachSettingInsideALongerText) {
    const std::string phrase(reinterpret_cast<const char*>(kPipeKeyPhrase), kPipeKeyPhraseLen);
    const std::string greeting(reinterpret_cast<const char*>(kHandshakeGreeting),
                               kHandshakeGreetingLen);
    EXPECT_TRUE(SecretScan::In("key=" + phrase + ";"));
    EXPECT_TRUE(SecretScan::In("key=" + phrase.substr(0, 16))); // what keys the cipher
    EXPECT_TRUE(SecretScan::AnyIn({"tormek ShakeHand Succ!", "got " + greeting}));
    EXPECT_FALSE(SecretScan::AnyIn({"tormek ShakeHand Succ!", "Exception Break the Thread",
                                    phrase.substr(0, 15), greeting.substr(1)}));
}

TEST(SequenceTracker, CountsGapsLateArrivalsAndDamage) {
    SequenceTracker t;
    for (uint32_t seq : {0u, 1u, 2u, 5u, 3u, 6u}) {
        const auto p = SequencedPayload::Make(seq, 40);
        t.Accept(p.data(), int32_t(p.size()));
    }
    auto damaged = SequencedPayload::Make(7, 40);
    damaged[20] ^= 1;
    t.Accept(damaged.data(), int32_t(damaged.size()));
    t.Accept(damaged.data(), 11);
    EXPECT_EQ(t.Received(), 6u);
    EXPECT_EQ(t.Lost(), 2u);      // 3 and 4 were skipped when 5 came
    EXPECT_EQ(t.Reordered(), 1u); // 3 came after 5
    EXPECT_EQ(t.Corrupt(), 2u);
    EXPECT_EQ(t.Next(), 7u);
    EXPECT_FALSE(t.Clean());
}

} // namespace
