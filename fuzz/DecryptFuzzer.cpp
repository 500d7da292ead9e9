// Decrypt on arbitrary cipher text, lengths and capacities. Every buffer is exactly as large as
// the call is told, so AddressSanitizer catches any byte read or written beyond it. A rejection
// keeps the failure rules (out-length and output untouched, unless only the trailer was wrong),
// and whatever is accepted re-encrypts to a text of the same length that decrypts alike.
//
// Input: 16 key bytes, then the cipher text (or a message the target encrypts itself, since
// random text almost never passes the trailer check); the choices and the cipher's random draws
// are taken from the end of the input.
#include "transport/CSymmetryCrypt.h"
#include "DecryptChecks.h"
#include "ExactBuffer.h"
#include "FuzzCheck.h"
#include "InputDraws.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A text the target encrypts itself, then perhaps damages: one flipped bit, or cut or lengthened.
Bytes BuildText(CSymmetryCrypt& cipher, FuzzedDataProvider& in, const uint8_t* key, int damage,
                Bytes* message) {
    *message = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, in.remaining_bytes()));
    Bytes text = EncryptChecked(cipher, *message, key);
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
    const InputDraws draws(in);
    CSymmetryCrypt cipher(&InputDraws::Draw);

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
    const ExactBuffer text(raw);
    const int32_t len =
        negativeLen ? in.ConsumeIntegralInRange<int32_t>(INT32_MIN, -1) : int32_t(text.Size());
    // Around the largest plain length the text could hold, so both sides of the capacity
    // check are reached; the lowest slack stands for the most negative capacity.
    const int32_t capacity =
        slack == INT8_MIN ? INT32_MIN : int32_t(text.Size()) - kCipherOverhead + slack;

    Bytes plain;
    const DecryptCall call{&text, len, key, capacity, null};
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
