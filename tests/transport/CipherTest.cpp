/*
 * Checks CSymmetryCrypt from the bottom up: the length rule, a single block, then whole messages
 * and the ways decryption can fail. Most tests encrypt through EncryptWith, which sizes the buffer
 * with GetEncryptLen and checks the reported length, and then pass the text to Decrypt. Tests that
 * compare exact bytes or count draws give the cipher ZeroDraw as its source of random numbers; the
 * others use its default source. Decrypt's length argument works both ways: it holds the capacity
 * before the call and the message length after a success.
 */
#include "transport/CSymmetryCrypt.h"
#include "transport/KeyBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const uint8_t kZeroKey[16] = {};

// The cipher takes a plain function as its source, so the count has to live outside it. It is
// shared by the tests that use ZeroDraw and must be set to 0 before a run that is counted.
int g_draws = 0;
int ZeroDraw() {
    ++g_draws;
    return 0;
}

Bytes EncryptWith(CSymmetryCrypt& cipher, const Bytes& msg, const uint8_t* key) {
    Bytes out(cipher.GetEncryptLen(int32_t(msg.size())));
    // No valid length, so the check below also fails if Encrypt returns without setting it.
    int32_t outLen = -1;
    const uint8_t none = 0; // an empty message still comes with a valid pointer
    cipher.Encrypt(msg.empty() ? &none : msg.data(), int32_t(msg.size()), key, out.data(), &outLen);
    EXPECT_EQ(outLen, int32_t(out.size()));
    return out;
}

TEST(CipherLength, FollowsThePaddingRule) {
    CSymmetryCrypt cipher;
    // The length is the message plus 10, rounded up to a multiple of 8: 6 gives 16, 7 gives 17 and
    // so 24. A negative length, or one whose result does not fit in int32_t, gives 0. INT32_MAX -
    // 17 is the largest that fits, since adding 10 gives INT32_MAX - 7, already a multiple of 8.
    const struct {
        int32_t len, expected;
    } cases[] = {{0, 16},
                 {1, 16},
                 {6, 16},
                 {7, 24},
                 {14, 24},
                 {15, 32},
                 {22, 32},
                 {23, 40},
                 {65526, 65536},
                 {65527, 65544},
                 {-1, 0},
                 {INT32_MAX, 0},
                 {INT32_MAX - 17, INT32_MAX - 7}};
    for (const auto& c : cases)
        EXPECT_EQ(cipher.GetEncryptLen(c.len), c.expected) << "len " << c.len;
}

TEST(CipherBlock, MatchesTheCheckValue) {
    const uint8_t zero[8] = {};
    const uint8_t expected[8] = {0xa8, 0x89, 0xf7, 0x98, 0x18, 0x2d, 0x80, 0x83};
    uint8_t block[8];
    CSymmetryCrypt::TeaEncryptBlock(zero, kZeroKey, block);
    EXPECT_EQ(0, std::memcmp(block, expected, 8));
    CSymmetryCrypt::TeaDecryptBlock(block, kZeroKey, block); // in place
    EXPECT_EQ(0, std::memcmp(block, zero, 8));
}

TEST(CipherMode, ReproducesTheWorkedExample) {
    // The fixed draws make the text repeatable; with the default source it would differ from run
    // to run. Three bytes plus 10 round up to the 16 expected ones.
    CSymmetryCrypt cipher(ZeroDraw);
    const Bytes expected = {0x97, 0x09, 0xd1, 0x92, 0x43, 0x3a, 0x22, 0x4e,
                            0x15, 0x79, 0x51, 0x1a, 0xfc, 0x02, 0x3c, 0x48};
    EXPECT_EQ(EncryptWith(cipher, {'a', 'b', 'c'}, kZeroKey), expected);
}

TEST(CipherMode, DrawsPadPlusThreeRandomNumbers) {
    CSymmetryCrypt cipher(ZeroDraw);
    // The pad is what rounding adds: for length 0 it is 16 - 10 = 6, so 9 draws; for 7 it is 24 -
    // 17 = 7, so 10. Lengths 6 and 14 need no pad and leave the fixed three.
    const struct { int32_t len, draws; } cases[] = {{0, 9}, {3, 6}, {6, 3}, {7, 10}, {14, 3}};
    for (const auto& c : cases) {
        g_draws = 0;
        EncryptWith(cipher, Bytes(c.len, 0x5a), kZeroKey);
        EXPECT_EQ(g_draws, c.draws) << "len " << c.len;
    }
}

TEST(CipherMode, RoundTripsManyLengthsAndKeys) {
    // The fixed seed gives the same keys and messages on each run, so a failing length can be
    // repeated.
    std::mt19937 rng(7);
    CSymmetryCrypt cipher;
    std::vector<int32_t> lengths;
    // Passes through each remainder of the division by 8 many times, and so through each pad size.
    for (int32_t len = 0; len <= 200; ++len)
        lengths.push_back(len);
    for (int32_t len : {1000, 4095, 4096, 4097, 65525, 65526, 65527, 100000})
        lengths.push_back(len);
    for (int32_t len : lengths) {
        uint8_t key[16];
        for (auto& b : key)
            b = uint8_t(rng());
        Bytes msg(len);
        for (auto& b : msg)
            b = uint8_t(rng());
        const Bytes text = EncryptWith(cipher, msg, key);
        // Eight bytes longer than the message and filled with a marker, while outLen below names
        // only len as the capacity. A write past the message then changes plain[len] instead of
        // leaving the buffer.
        Bytes plain(len + 8, 0xee);
        int32_t outLen = len;
        ASSERT_EQ(1, cipher.Decrypt(text.data(), int32_t(text.size()), key, plain.data(), &outLen))
            << "len " << len;
        ASSERT_EQ(outLen, len);
        EXPECT_TRUE(std::equal(msg.begin(), msg.end(), plain.begin())) << "len " << len;
        EXPECT_EQ(plain[len], 0xee) << "wrote past the message, len " << len;
    }
}

// The reader decrypts each body where it was read.
TEST(CipherMode, DecryptsInPlace) {
    std::mt19937 rng(11);
    CSymmetryCrypt cipher;
    const KeyBlock key;
    // 6 and 14 are the lengths without a pad; their neighbours fall on either side of the step to
    // one more block.
    for (int32_t len : {0, 1, 5, 6, 7, 8, 13, 14, 15, 64, 4086, 65526}) {
        Bytes msg(len);
        for (auto& b : msg)
            b = uint8_t(rng());
        Bytes text = EncryptWith(cipher, msg, key.Data());
        // Input and output are one buffer, so the capacity is the whole text. The message ends up
        // at its front and the vector keeps its size, hence the comparison of the first len bytes
        // only.
        int32_t outLen = int32_t(text.size());
        ASSERT_EQ(
            1, cipher.Decrypt(text.data(), int32_t(text.size()), key.Data(), text.data(), &outLen))
            << "len " << len;
        ASSERT_EQ(outLen, len);
        EXPECT_TRUE(std::equal(msg.begin(), msg.end(), text.begin())) << "len " << len;
    }
}

TEST(CipherMode, SameMessageTwiceGivesDifferentTextThatDecryptsAlike) {
    // Uses the default source on purpose: with ZeroDraw the two texts would be equal.
    CSymmetryCrypt cipher;
    const KeyBlock key;
    const Bytes msg(40, 'x');
    const Bytes a = EncryptWith(cipher, msg, key.Data());
    const Bytes b = EncryptWith(cipher, msg, key.Data());
    EXPECT_NE(a, b);
    for (const Bytes* text : {&a, &b}) {
        Bytes plain(msg.size());
        int32_t outLen = int32_t(plain.size());
        EXPECT_EQ(1, cipher.Decrypt(text->data(), int32_t(text->size()), key.Data(), plain.data(),
                                    &outLen));
        EXPECT_EQ(plain, msg);
    }
}

TEST(CipherMode, EncryptWithBadArgumentsTouchesNothing) {
    CSymmetryCrypt cipher;
    const uint8_t msg[4] = {1, 2, 3, 4};
    uint8_t out[16];
    const struct {
        const uint8_t* in;
        int32_t len;
        const uint8_t* key;
        uint8_t* out;
        bool nullOutLen;
    } cases[] = {{nullptr, 4, kZeroKey, out, false},
                 {msg, 4, nullptr, out, false},
                 {msg, 4, kZeroKey, nullptr, false},
                 {msg, -1, kZeroKey, out, false},
                 {msg, 4, kZeroKey, out, true}};
    for (const auto& c : cases) {
        std::memset(out, 0xaa, sizeof out);
        // Not the 16 a successful call would store for 4 bytes, so any write to it shows.
        int32_t outLen = 77;
        cipher.Encrypt(c.in, c.len, c.key, c.out, c.nullOutLen ? nullptr : &outLen);
        EXPECT_EQ(outLen, 77);
        for (uint8_t b : out)
            EXPECT_EQ(b, 0xaa);
    }
}

// A 5-byte message under the zero key: 16 bytes of text, plain length 5.
class DecryptFailure : public ::testing::Test {
  protected:
    void SetUp() override { text = EncryptWith(cipher, {1, 2, 3, 4, 5}, kZeroKey); }
    CSymmetryCrypt cipher;
    Bytes text;
};

TEST_F(DecryptFailure, RejectedInputLeavesOutLengthAndOutputAlone) {
    uint8_t out[32];
    const struct {
        const char* what;
        const uint8_t* in;
        int32_t len;
        const uint8_t* key;
        uint8_t* out;
        int32_t capacity;
    } cases[] = {
        {"null input", nullptr, 16, kZeroKey, out, 32},
        {"null key", text.data(), 16, nullptr, out, 32},
        {"null output", text.data(), 16, kZeroKey, nullptr, 32},
        {"length not a multiple of 8", text.data(), 15, kZeroKey, out, 32},
        {"length 8", text.data(), 8, kZeroKey, out, 32},
        {"length 0", text.data(), 0, kZeroKey, out, 32},
        {"negative length", text.data(), -16, kZeroKey, out, 32},
        {"capacity one short", text.data(), 16, kZeroKey, out, 4},
        {"negative capacity", text.data(), 16, kZeroKey, out, -1},
    };
    // Rows are refused for a null pointer, a text that is under 16 bytes or no multiple of 8, or
    // too little room: the message has 5 bytes, so a capacity of 4 is one short. In each case
    // outLen must still hold the capacity passed in.
    for (const auto& c : cases) {
        std::memset(out, 0xaa, sizeof out);
        int32_t outLen = c.capacity;
        EXPECT_EQ(0, cipher.Decrypt(c.in, c.len, c.key, c.out, &outLen)) << c.what;
        EXPECT_EQ(outLen, c.capacity) << c.what;
        for (uint8_t b : out)
            ASSERT_EQ(b, 0xaa) << c.what;
    }
    EXPECT_EQ(0, cipher.Decrypt(text.data(), 16, kZeroKey, out, nullptr)) << "null out-length";
}

TEST_F(DecryptFailure, CapacityEqualToTheMessageIsEnough) {
    uint8_t out[5];
    int32_t outLen = 5;
    EXPECT_EQ(1, cipher.Decrypt(text.data(), 16, kZeroKey, out, &outLen));
    EXPECT_EQ(outLen, 5);
}

TEST_F(DecryptFailure, EmptyMessageDecryptsToNothing) {
    const Bytes empty = EncryptWith(cipher, {}, kZeroKey);
    ASSERT_EQ(empty.size(), 16u);
    // Has room for one byte only to provide a valid pointer; the capacity passed is 0, which is
    // enough for an empty message.
    uint8_t out[1];
    int32_t outLen = 0;
    EXPECT_EQ(1, cipher.Decrypt(empty.data(), 16, kZeroKey, out, &outLen));
    EXPECT_EQ(outLen, 0);
}

TEST_F(DecryptFailure, AnyFlippedBitOfTheLastBlockFailsTheTrailerCheck) {
    for (size_t bit = 0; bit < 64; ++bit) {
        Bytes damaged = text;
        // bit / 8 picks one of the bytes 8 to 15 and bit % 8 the bit within it, so the first block
        // stays intact.
        damaged[8 + bit / 8] ^= uint8_t(1u << (bit % 8));
        uint8_t out[32];
        int32_t outLen = 32;
        EXPECT_EQ(0, cipher.Decrypt(damaged.data(), 16, kZeroKey, out, &outLen)) << "bit " << bit;
        // Unlike the refusals above, this failure comes after the length was stored. A caller must
        // go by the return value, not by a changed outLen.
        EXPECT_EQ(outLen, 5) << "bit " << bit;
    }
}

TEST_F(DecryptFailure, WrongKeyIsRejected) {
    uint8_t otherKey[16] = {};
    otherKey[3] = 1;
    uint8_t out[32];
    int32_t outLen = 32;
    EXPECT_EQ(0, cipher.Decrypt(text.data(), 16, otherKey, out, &outLen));
}

TEST(CipherKey, OnlyTheFirstSixteenKeyBytesCount) {
    // ZeroDraw is needed here: random pad bytes would make the two texts differ even under equal
    // keys.
    CSymmetryCrypt cipher(ZeroDraw);
    uint8_t a[32] = {}, b[32] = {};
    for (int i = 0; i < 32; ++i)
        a[i] = b[i] = uint8_t(i);
    // Index 16 is the first byte behind the key and 31 the last of the array, so reading even one
    // byte too many would change the text.
    b[16] = 0xff;
    b[31] = 0xff;
    const Bytes msg = {9, 8, 7};
    EXPECT_EQ(EncryptWith(cipher, msg, a), EncryptWith(cipher, msg, b));
}

} // namespace
