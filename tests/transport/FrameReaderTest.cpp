/*
 * Feeds prepared pipe messages from memory to FrameReader and GreetingCheck and checks what each
 * makes of them. A frame lies in the source as two messages: a 12-byte head holding the body
 * length and two words, then the encrypted body. ReadFrame takes them in that order and tells how
 * it ended; after kFrame, Decode turns the body just read into a delivery record, or null when it
 * cannot. GreetingCheck::Run reads from the source itself and answers only yes or no.
 */
#include "transport/CSymmetryCrypt.h"
#include "transport/FrameReader.h"
#include "pipe/GreetingCheck.h"
#include "transport/ChannelSettings.h"
#include "transport/KeyBlock.h"
#include "transport/PipeDelivery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Pipe messages in memory. A message of another size than asked for ends the read at once.
class MemorySource : public MessageSource {
  public:
    void Add(const Bytes& message) { messages_.push_back(message); }
    // The three values are copied in the machine's own byte order at offsets 0, 4 and 8. No body
    // is queued here, so a test can announce any length, even one that no body follows.
    void AddHead(uint32_t bodyLen, int32_t word1 = 0, int32_t word2 = 0) {
        Bytes head(12);
        std::memcpy(head.data(), &bodyLen, 4);
        std::memcpy(head.data() + 4, &word1, 4);
        std::memcpy(head.data() + 8, &word2, 4);
        Add(head);
    }
    void AddFrame(const Bytes& message, int32_t word1 = 0, int32_t word2 = 0) {
        CSymmetryCrypt cipher;
        Bytes plain(message);
        // The extra zero gives an empty message a valid pointer to encrypt from. It is not counted
        // in the length passed to the cipher, so it never becomes part of the frame.
        plain.push_back(0);
        Bytes body(size_t(cipher.GetEncryptLen(int32_t(message.size()))));
        int32_t outLen = 0;
        const KeyBlock key;
        cipher.Encrypt(plain.data(), int32_t(message.size()), key.Data(), body.data(), &outLen);
        AddHead(uint32_t(outLen), word1, word2);
        Add(body);
    }
    size_t Left() const { return messages_.size(); }

    ReadResult ReadExactly(uint8_t* buffer, uint32_t count) override {
        if (messages_.empty())
            return ReadResult::kFailed;
        // A copy, not a reference, because pop_front destroys the element before its bytes are
        // used.
        const Bytes message = messages_.front();
        messages_.pop_front();
        std::memcpy(buffer, message.data(), std::min<size_t>(message.size(), count));
        // A message of the wrong size is consumed all the same, and at most count bytes are
        // copied. Asked for 12 bytes, a 13-byte message fills the buffer and still counts as
        // short.
        return message.size() == count ? ReadResult::kComplete : ReadResult::kShortAtOnce;
    }

  private:
    std::deque<Bytes> messages_;
};

TEST(FrameReaderTest, DecodesAFrameIntoADeliveryRecordWithTheHeadWords) {
    MemorySource source;
    // The zero in the middle shows that the length is carried by count and not by a terminator:
    // all 5 bytes must come back.
    const Bytes message = {'a', 'b', 'c', 0, 'd'};
    source.AddFrame(message, 0x01020304, -7);
    FrameReader reader(source);
    CSymmetryCrypt cipher;
    ASSERT_EQ(reader.ReadFrame(), FrameReader::Result::kFrame);
    const auto record = reader.Decode(&cipher);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(PipeDeliveryLength(record.get()), 5);
    EXPECT_EQ(Bytes(PipeDeliveryData(record.get()), PipeDeliveryData(record.get()) + 5), message);
    int32_t words[2];
    // The head's two words sit unchanged in bytes 4 to 11 of the record.
    std::memcpy(words, record.get() + 4, 8);
    EXPECT_EQ(words[0], 0x01020304);
    EXPECT_EQ(words[1], -7);
    EXPECT_EQ(reader.Decode(nullptr), nullptr);
}

TEST(FrameReaderTest, TheLargestBodyIsReadAndOneByteMoreStopsAtTheHead) {
    MemorySource source;
    source.AddFrame(Bytes(size_t(kMaxMessageLen), 0x5A));
    source.AddHead(kMaxBodyLen + 1);
    source.Add(Bytes(kMaxBodyLen + 1));
    FrameReader reader(source);
    CSymmetryCrypt cipher;
    ASSERT_EQ(reader.ReadFrame(), FrameReader::Result::kFrame);
    EXPECT_EQ(reader.BodyLen(), kMaxBodyLen);
    const auto record = reader.Decode(&cipher);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(PipeDeliveryLength(record.get()), kMaxMessageLen);
    EXPECT_EQ(reader.ReadFrame(), FrameReader::Result::kOversize);
    // Four messages were queued: the good frame used two and the oversize head one, which leaves
    // its body.
    EXPECT_EQ(source.Left(), 1u); // the body of the oversize frame was never read
}

TEST(FrameReaderTest, EndingsAreTold) {
    struct Case {
        const char* what;
        std::vector<Bytes> messages;
        FrameReader::Result result;
    };
    // The length is little-endian, so the first byte alone makes it 24. The last case below puts
    // 0x80 in the fourth byte, which would be negative as a signed number; it must end as
    // kOversize and not as kBodyFailed, although no body is queued.
    const Bytes head24 = {24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<Case> cases = {
        {"nothing", {}, FrameReader::Result::kHeadFailed},
        {"5-byte head", {Bytes(5)}, FrameReader::Result::kShortHead},
        {"13-byte head", {Bytes(13)}, FrameReader::Result::kShortHead},
        {"head only", {head24}, FrameReader::Result::kBodyFailed},
        {"short body", {head24, Bytes(16)}, FrameReader::Result::kBodyFailed},
        {"0x80000000", {{0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0}}, FrameReader::Result::kOversize},
    };
    for (const Case& c : cases) {
        MemorySource source;
        for (const Bytes& m : c.messages)
            source.Add(m);
        FrameReader reader(source);
        EXPECT_EQ(reader.ReadFrame(), c.result) << c.what;
    }
}

TEST(FrameReaderTest, AnEmptyBodyIsReadWithoutTakingTheNextMessage) {
    MemorySource source;
    // A head with length 0 and no body message after it. If the reader asked the source for 0
    // bytes, the source would give up the next frame's head and the second ReadFrame would fail.
    source.AddHead(0);
    source.AddFrame({9});
    FrameReader reader(source);
    CSymmetryCrypt cipher;
    ASSERT_EQ(reader.ReadFrame(), FrameReader::Result::kFrame);
    EXPECT_EQ(reader.Decode(&cipher), nullptr);
    ASSERT_EQ(reader.ReadFrame(), FrameReader::Result::kFrame);
    EXPECT_NE(reader.Decode(&cipher), nullptr);
}

Bytes Greeting() {
    return Bytes(kHandshakeGreeting, kHandshakeGreeting + kHandshakeGreetingLen);
}

TEST(GreetingCheckTest, PassesTheGreetingAloneOrWithATerminatingZeroOnly) {
    struct Case {
        const char* what;
        Bytes plain;
        bool passes;
    };
    Bytes withZero = Greeting(), withByte = Greeting(), withZeroThenMore = Greeting();
    withZero.push_back(0);
    withByte.push_back('x');
    // Once a zero follows the greeting, the bytes after it no longer matter, while any other byte
    // there makes the check fail.
    withZeroThenMore.insert(withZeroThenMore.end(), {0, 'x', 'y'});
    Bytes changed = Greeting();
    // Flips one bit in the twelfth byte and keeps the length, so only a comparison of the content
    // can reject it. The prefix case stops just before this byte.
    changed[11] ^= 1;
    const std::vector<Case> cases = {
        {"exact", Greeting(), true},
        {"zero after", withZero, true},
        {"zero then more", withZeroThenMore, true},
        {"byte after", withByte, false},
        {"prefix", Bytes(kHandshakeGreeting, kHandshakeGreeting + 11), false},
        {"changed", changed, false},
        {"empty", {}, false},
        {"too long for the area", Bytes(GreetingCheck::kPlainAreaSize + 1, 'G'), false},
    };
    CSymmetryCrypt cipher;
    for (const Case& c : cases) {
        MemorySource source;
        source.AddFrame(c.plain);
        EXPECT_EQ(GreetingCheck::Run(source, &cipher), c.passes) << c.what;
    }
    MemorySource source;
    source.AddFrame(Greeting());
    EXPECT_FALSE(GreetingCheck::Run(source, nullptr)) << "no cipher";
}

TEST(GreetingCheckTest, AGreetingLongerThanTheAreaAllowsIsNotWrittenBeyondIt) {
    // The body decrypts to more than the area holds: the cipher refuses to write at all.
    CSymmetryCrypt cipher;
    Bytes plain = Greeting();
    // Padded with zeros, the text has the form that passes when it is shorter, so the refusal
    // comes from its length and not from its content.
    plain.resize(GreetingCheck::kPlainAreaSize + 8, 0);
    MemorySource source;
    source.AddFrame(plain);
    EXPECT_FALSE(GreetingCheck::Run(source, &cipher));
}

} // namespace
