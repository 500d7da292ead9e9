// Decrypt on arbitrary cipher text, lengths and capacities. Every buffer is exactly as large as
// the call is told, so AddressSanitizer catches any byte read or written beyond it. A rejection
// keeps the failure rules (out-length and output untouched, unless only the trailer was wrong),
// and whatever is accepted re-encrypts to a text of the same length that decrypts alike.
//
// Input: 16 key bytes, then the cipher text (or a message the target encrypts itself, since
// random text almost never passes the trailer check); the choices and the cipher's random draws
// are taken from the end of the input.
#include "CSymmetryCrypt.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kFill = 0xA5;
constexpr int32_t kOverhead = 10; // header byte, two random bytes, seven-byte trailer

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "decrypt_fuzzer: %s\n", what);
        std::abort();
    }
}

FuzzedDataProvider* g_input;

// The cipher's random bytes come from the input, so a finding replays exactly.
int DrawFromInput() {
    return g_input->ConsumeIntegral<uint16_t>();
}

// A heap block of exactly n bytes (n may be 0: the pointer is still valid and distinct).
struct ExactBuffer {
    explicit ExactBuffer(size_t n) : size(n), bytes(new uint8_t[n]) {
        std::memset(bytes.get(), kFill, n);
    }
    bool UntouchedFrom(size_t from) const {
        for (size_t i = from; i < size; ++i)
            if (bytes[i] != kFill)
                return false;
        return true;
    }
    size_t size;
    std::unique_ptr<uint8_t[]> bytes;
};

ExactBuffer CopyOf(const Bytes& b) {
    ExactBuffer block(b.size());
    if (!b.empty())
        std::memcpy(block.bytes.get(), b.data(), b.size());
    return block;
}

// The plain length that the first block announces: the cipher text length less the overhead
// and the fill bytes counted in the header byte.
int32_t AnnouncedPlainLen(const uint8_t* text, int32_t len, const uint8_t* key) {
    uint8_t first[8];
    CSymmetryCrypt::TeaDecryptBlock(text, key, first);
    return len - (first[0] & 7) - kOverhead;
}

enum class NullArg { None, In, Key, Out, OutLen };

struct Call {
    const ExactBuffer* text;
    int32_t len;
    const uint8_t* key;
    int32_t capacity;
    NullArg null;
};

// Runs Decrypt once and holds it to the failure rules. Returns the plain bytes when accepted.
bool DecryptChecked(CSymmetryCrypt& cipher, const Call& c, Bytes* plain) {
    ExactBuffer out(c.capacity > 0 ? size_t(c.capacity) : 0);
    int32_t outLen = c.capacity;
    const int32_t result = cipher.Decrypt(c.null == NullArg::In ? nullptr : c.text->bytes.get(),
                                          c.len, c.null == NullArg::Key ? nullptr : c.key,
                                          c.null == NullArg::Out ? nullptr : out.bytes.get(),
                                          c.null == NullArg::OutLen ? nullptr : &outLen);
    Require(result == 0 || result == 1, "result is neither 0 nor 1");

    const bool badShape = c.len < 16 || c.len % 8 != 0;
    const int32_t announced = badShape ? -1 : AnnouncedPlainLen(c.text->bytes.get(), c.len, c.key);
    if (c.null != NullArg::None || badShape || announced < 0 || c.capacity < announced) {
        Require(result == 0, "accepted what must be rejected before any output");
        Require(outLen == c.capacity, "out-length changed on an early rejection");
        Require(out.UntouchedFrom(0), "output written on an early rejection");
        return false;
    }
    Require(outLen == announced, "out-length is not the announced plain length");
    Require(out.UntouchedFrom(size_t(announced)), "wrote past the plain length");
    if (result == 0)
        return false;
    plain->assign(out.bytes.get(), out.bytes.get() + announced);
    return true;
}

// Accepted bytes encrypt again to a text of the same length that decrypts to the same bytes.
void RequireRoundTrip(CSymmetryCrypt& cipher, const Bytes& plain, int32_t len, const uint8_t* key) {
    const ExactBuffer message = CopyOf(plain);
    ExactBuffer text(size_t(cipher.GetEncryptLen(int32_t(plain.size()))));
    Require(text.size == size_t(len), "re-encrypted text differs in length");
    int32_t textLen = -1;
    cipher.Encrypt(message.bytes.get(), int32_t(plain.size()), key, text.bytes.get(), &textLen);
    Require(textLen == len, "Encrypt reported another length");

    Bytes again;
    const Call call{&text, textLen, key, int32_t(plain.size()), NullArg::None};
    Require(DecryptChecked(cipher, call, &again), "re-encrypted text was rejected");
    Require(again == plain, "re-encrypted text decrypts to other bytes");
}

// A text the target encrypts itself, then perhaps damages: one flipped bit, or cut or lengthened.
Bytes BuildText(CSymmetryCrypt& cipher, FuzzedDataProvider& in, const uint8_t* key, int damage,
                Bytes* message) {
    *message = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, in.remaining_bytes()));
    const ExactBuffer source = CopyOf(*message);
    Bytes text(size_t(cipher.GetEncryptLen(int32_t(message->size()))));
    int32_t textLen = -1;
    cipher.Encrypt(source.bytes.get(), int32_t(message->size()), key, text.data(), &textLen);
    Require(textLen == int32_t(text.size()), "Encrypt reported another length");
    if (damage == 1) {
        const size_t bit = in.ConsumeIntegralInRange<size_t>(0, text.size() * 8 - 1);
        text[bit / 8] ^= uint8_t(1u << (bit % 8));
    } else if (damage == 2) {
        const int change = in.ConsumeIntegralInRange<int>(-24, 24);
        if (change < 0)
            text.resize(text.size() - std::min<size_t>(text.size(), size_t(-change)));
        for (int i = 0; i < change; ++i)
            text.push_back(in.ConsumeIntegral<uint8_t>());
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    g_input = &in;
    CSymmetryCrypt cipher(&DrawFromInput);

    uint8_t key[16] = {};
    in.ConsumeData(key, sizeof key);
    const uint8_t choice = in.ConsumeIntegral<uint8_t>();
    const int8_t slack = in.ConsumeIntegral<int8_t>();
    const int source = choice & 3; // 0: raw text; 1: built; 2: built, one bit flipped; 3: resized
    const bool negativeLen = (choice & 4) != 0;
    const int nullSelector = (choice >> 3) & 7;
    const NullArg null = nullSelector <= 4 ? NullArg(nullSelector) : NullArg::None;

    Bytes message;
    const Bytes raw = source == 0 ? in.ConsumeRemainingBytes<uint8_t>()
                                  : BuildText(cipher, in, key, source - 1, &message);
    const ExactBuffer text = CopyOf(raw);
    const int32_t len =
        negativeLen ? in.ConsumeIntegralInRange<int32_t>(INT32_MIN, -1) : int32_t(text.size);
    // Around the largest plain length the text could hold, so both sides of the capacity
    // check are reached; the lowest slack stands for the most negative capacity.
    const int32_t capacity = slack == INT8_MIN ? INT32_MIN : int32_t(text.size) - kOverhead + slack;

    Bytes plain;
    const Call call{&text, len, key, capacity, null};
    if (!DecryptChecked(cipher, call, &plain)) {
        Require(source != 1 || null != NullArg::None || negativeLen ||
                    capacity < int32_t(message.size()),
                "a text just encrypted was rejected");
        return 0;
    }
    if (source == 1)
        Require(plain == message, "a text just encrypted decrypts to other bytes");
    RequireRoundTrip(cipher, plain, len, key);
    return 0;
}
