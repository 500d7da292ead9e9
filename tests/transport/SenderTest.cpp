#include "transport/CPipeGameSend.h"
#include "transport/ChannelSettings.h"
#include "RawPipe.h"
#include "ResourceProbe.h"
#include "transport/CSymmetryCrypt.h"
#include "transport/KeyBlock.h"
#include "transport/PipeMsgHead.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <future>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A message-mode pipe: the sender writes into the server end, the test reads the client end raw.
class SenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int serial = 0;
        char name[96];
        std::snprintf(name, sizeof name, "\\\\.\\pipe\\vexlor_sender_test_%lu_%d",
                      GetCurrentProcessId(), ++serial);
        pipe = RawPipe::CreateServer(name);
        ASSERT_TRUE(pipe.Valid());
        peer = RawPipe::Open(name, 0); // blocking: the reads below take no OVERLAPPED
        ASSERT_TRUE(peer.Valid());
        sender.Init(pipe.Field(), &cipher);
    }

    void TearDown() override {
        sender.Close();
        peer.Close();
        pipe.Close();
    }

    // Reads count pipe messages on a thread of its own, so large writes can complete. Gives up
    // after ten seconds, so a failed send cannot leave the test waiting for ever.
    std::future<std::vector<Bytes>> ReadMessages(int count) {
        return std::async(std::launch::async, [this, count] {
            std::vector<Bytes> messages;
            const ULONGLONG deadline = GetTickCount64() + 10000;
            while (int(messages.size()) < count && GetTickCount64() < deadline) {
                if (BytesWaiting() == 0) {
                    Sleep(1);
                    continue;
                }
                Bytes buf(70000);
                DWORD n = 0;
                if (!ReadFile(peer.Handle(), buf.data(), DWORD(buf.size()), &n, nullptr))
                    break;
                buf.resize(n);
                messages.push_back(buf);
            }
            return messages;
        });
    }

    DWORD BytesWaiting() {
        DWORD avail = 0;
        PeekNamedPipe(peer.Handle(), nullptr, 0, nullptr, &avail, nullptr);
        return avail;
    }

    CSymmetryCrypt cipher;
    CPipeGameSend sender;
    RawPipe pipe;
    RawPipe peer;
};

TEST_F(SenderTest, EachFrameIsAHeadMessageThenABodyThatDecryptsToTheMessage) {
    // Up, down and up again: no send's cipher text is left over from the one before.
    const int32_t lengths[] = {0, 1, 6, 7, 4096, kMaxMessageLen, 7, 0, 4096, kMaxMessageLen, 1};
    uint8_t seed = 0;
    for (int32_t len : lengths) {
        Bytes msg(len + 1); // a valid pointer even for the empty message
        ++seed;
        for (int32_t i = 0; i < len; ++i)
            msg[i] = uint8_t(i * 7 + seed);
        auto frames = ReadMessages(2);
        ASSERT_EQ(1, sender.Send(len, msg.data())) << "len " << len;
        const std::vector<Bytes> got = frames.get();
        ASSERT_EQ(got.size(), 2u);
        ASSERT_EQ(got[0].size(), 12u);
        PipeMsgHead head;
        std::memcpy(&head, got[0].data(), sizeof head);
        EXPECT_EQ(head.bodyLen, cipher.GetEncryptLen(len));
        EXPECT_EQ(head.reserved1, 0);
        EXPECT_EQ(head.reserved2, 0);
        ASSERT_EQ(int32_t(got[1].size()), head.bodyLen);
        if (len == 0) {
            EXPECT_EQ(got[0].size() + got[1].size(), 28u);
        }

        Bytes plain(len + 1);
        int32_t outLen = len;
        const KeyBlock key;
        ASSERT_EQ(1,
                  cipher.Decrypt(got[1].data(), head.bodyLen, key.Data(), plain.data(), &outLen));
        ASSERT_EQ(outLen, len);
        EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + len, msg.begin())) << "len " << len;
    }
}

TEST_F(SenderTest, RefusesWhatThePeerCouldNotReadWithoutWriting) {
    Bytes big(kMaxMessageLen + 1);
    EXPECT_EQ(0, sender.Send(kMaxMessageLen + 1, big.data()));
    EXPECT_EQ(sender.LastFailure(), CPipeGameSend::Failure::kTooLong);
    EXPECT_EQ(0, sender.Send(-1, big.data()));
    EXPECT_EQ(0, sender.Send(3, nullptr));
    EXPECT_EQ(sender.LastFailure(), CPipeGameSend::Failure::kTooLong);
    EXPECT_EQ(BytesWaiting(), 0u);
}

TEST_F(SenderTest, UnboundOrInvalidHandleSendsNothing) {
    const uint8_t msg[3] = {1, 2, 3};
    sender.Close();
    EXPECT_EQ(0, sender.Send(3, msg));
    EXPECT_EQ(sender.LastFailure(), CPipeGameSend::Failure::kNotBound);
    EXPECT_EQ(BytesWaiting(), 0u);

    HANDLE invalid = INVALID_HANDLE_VALUE;
    CPipeGameSend other;
    other.Init(&invalid, &cipher);
    EXPECT_EQ(0, other.Send(3, msg));

    CPipeGameSend noCipher;
    noCipher.Init(pipe.Field(), nullptr);
    EXPECT_EQ(0, noCipher.Send(3, msg));
    EXPECT_EQ(BytesWaiting(), 0u);
}

TEST_F(SenderTest, ReadsTheOwnersHandleAtEverySend) {
    const uint8_t msg[3] = {1, 2, 3};
    HANDLE* field = pipe.Field();
    const HANDLE saved = std::exchange(*field, INVALID_HANDLE_VALUE); // the owner closed its pipe
    EXPECT_EQ(0, sender.Send(3, msg));
    *field = saved;
    auto frames = ReadMessages(2);
    EXPECT_EQ(1, sender.Send(3, msg));
    EXPECT_EQ(frames.get().size(), 2u);
}

TEST_F(SenderTest, PeerThatNeverReadsFailsTheSendWithinTheBound) {
    Bytes msg(kMaxMessageLen, 0x42);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(0, sender.Send(kMaxMessageLen, msg.data()));
    const ULONGLONG elapsed = GetTickCount64() - start;
    EXPECT_LT(elapsed, kSendBoundMs + 3000u);
    EXPECT_EQ(sender.LastFailure(), CPipeGameSend::Failure::kTimedOut);
    // The head went out, the body did not: the frame is cut and no frame may follow it.
    EXPECT_TRUE(sender.Cut());
    const DWORD waiting = BytesWaiting();
    const ULONGLONG refusedAt = GetTickCount64();
    EXPECT_EQ(0, sender.Send(4, msg.data()));
    EXPECT_LT(GetTickCount64() - refusedAt, 1000u) << "a refused send waited";
    EXPECT_EQ(BytesWaiting(), waiting) << "a frame was written after the cut one";
    // The cancelled write no longer holds the sender: bound afresh, a new frame goes through.
    while (BytesWaiting() > 0) {
        Bytes buf(70000);
        DWORD n = 0;
        ReadFile(peer.Handle(), buf.data(), DWORD(buf.size()), &n, nullptr);
    }
    sender.Init(pipe.Field(), &cipher);
    EXPECT_FALSE(sender.Cut());
    auto frames = ReadMessages(2);
    EXPECT_EQ(1, sender.Send(4, msg.data()));
    EXPECT_EQ(frames.get().size(), 2u);
}

// A send refused before anything was written leaves the stream in step: later frames still go.
TEST_F(SenderTest, SendThatWroteNothingDoesNotCutTheStream) {
    Bytes msg(16, 0x42);
    EXPECT_EQ(0, sender.Send(-1, msg.data()));
    EXPECT_EQ(0, sender.Send(4, nullptr));
    EXPECT_FALSE(sender.Cut());
    auto frames = ReadMessages(2);
    EXPECT_EQ(1, sender.Send(4, msg.data()));
    EXPECT_EQ(frames.get().size(), 2u);
}

// The write event is made once, by the first binding: binding again, after a Close or not, makes
// no other, and the sender still writes.
TEST_F(SenderTest, BindingAgainMakesNoNewEvent) {
    const DWORD before = ResourceProbe::Handles();
    ASSERT_GT(before, 0u) << "a count that sees no handle proves nothing";
    for (int i = 0; i < 20; ++i) {
        if (i % 2)
            sender.Close();
        sender.Init(pipe.Field(), &cipher);
    }
    EXPECT_EQ(ResourceProbe::Handles(), before);
    const uint8_t msg[4] = {1, 2, 3, 4};
    EXPECT_EQ(sender.Send(4, msg), 1);
}

} // namespace
