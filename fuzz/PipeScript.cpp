/*
 * Turns fuzz input into the list of writes a peer makes, piece by piece, until maxPieces is
 * reached or the input runs out. Pieces that carry a message go through AddFrame, which encrypts
 * it and appends head and body as two separate writes; a lone head or raw bytes append one. Until
 * the first piece that is not a well-formed frame sets damaged_, frames are also recorded in
 * leading_.
 */
#include "PipeScript.h"
#include "transport/ChannelSettings.h"
#include "DecryptChecks.h"
#include "transport/KeyBlock.h"

#include <cstring>

namespace {

enum class Piece { Frame, Greeting, NearBound, Head, CutFrame, ForeignKey, Raw, kMaxValue = Raw };

constexpr size_t kMaxMessage = 512;
constexpr size_t kMaxRaw = 64;

PipeScript::Bytes TakeMessage(FuzzedDataProvider& input) {
    return input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, kMaxMessage));
}

PipeScript::Bytes HeadBytes(const PipeMsgHead& head) {
    PipeScript::Bytes bytes(sizeof head);
    std::memcpy(bytes.data(), &head, sizeof head);
    return bytes;
}

} // namespace

PipeScript::PipeScript(FuzzedDataProvider& input, CSymmetryCrypt& cipher, size_t maxPieces)
    : cipher_(cipher) {
    for (size_t n = 0; n < maxPieces && input.remaining_bytes() > 0; ++n) {
        Piece piece = input.ConsumeEnum<Piece>();
        // A second NearBound draw falls back to an ordinary frame.
        if (piece == Piece::NearBound && nearBound_)
            piece = Piece::Frame;
        switch (piece) {
        case Piece::Frame:
            AddFrame(input, TakeMessage(input), key_.Data(), SIZE_MAX);
            break;
        case Piece::Greeting: {
            // The greeting, perhaps followed by a zero or by anything else.
            Bytes message(kHandshakeGreeting, kHandshakeGreeting + kHandshakeGreetingLen);
            const Bytes tail =
                input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 3));
            message.insert(message.end(), tail.begin(), tail.end());
            AddFrame(input, message, key_.Data(), SIZE_MAX);
            break;
        }
        case Piece::NearBound: {
            // Messages whose bodies fall just inside or just outside the body-length bound.
            nearBound_ = true;
            // The draw shifts the length from 8 below kMaxMessageLen (draw 0) to 8 above it (draw
            // 16).
            const size_t len =
                size_t(kMaxMessageLen) + input.ConsumeIntegralInRange<size_t>(0, 16) - 8;
            AddFrame(input, Bytes(len, input.ConsumeIntegral<uint8_t>()), key_.Data(), SIZE_MAX);
            break;
        }
        case Piece::Head: {
            PipeMsgHead head{input.ConsumeIntegral<int32_t>(), input.ConsumeIntegral<int32_t>(),
                             input.ConsumeIntegral<int32_t>()};
            // Counts as damage whatever the numbers are, since no matching body is written along
            // with the head.
            damaged_ = true;
            AddWrite(HeadBytes(head));
            break;
        }
        case Piece::CutFrame: {
            const Bytes message = TakeMessage(input);
            const size_t bodyLen = size_t(cipher_.GetEncryptLen(int32_t(message.size())));
            AddFrame(input, message, key_.Data(),
                     input.ConsumeIntegralInRange<size_t>(0, bodyLen - 1));
            break;
        }
        case Piece::ForeignKey: {
            uint8_t other[16] = {};
            input.ConsumeData(other, sizeof other);
            AddFrame(input, TakeMessage(input), other, SIZE_MAX);
            break;
        }
        case Piece::Raw:
            damaged_ = true;
            AddWrite(input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, kMaxRaw)));
            break;
        }
    }
}

void PipeScript::AddFrame(FuzzedDataProvider& input, const Bytes& message, const uint8_t* key,
                          size_t bodyCut) {
    Bytes body = EncryptChecked(cipher_, message, key);
    // Built before the cut below, so a shortened body still has its full length announced. Braces
    // evaluate left to right, which keeps the two draws in a fixed order.
    const PipeMsgHead head{int32_t(body.size()), input.ConsumeIntegral<int32_t>(),
                           input.ConsumeIntegral<int32_t>()};
    // SIZE_MAX as bodyCut means no cut. Keys are compared by content, so a drawn key equal to the
    // channel's still gives a well-formed frame.
    const bool wellFormed = bodyCut >= body.size() && IsBodyLenAccepted(uint32_t(head.bodyLen)) &&
                            std::memcmp(key, key_.Data(), 16) == 0;
    if (bodyCut < body.size())
        body.resize(bodyCut);
    // Set before the test that follows, so the first bad frame and everything after it stay out of
    // leading_.
    if (!wellFormed)
        damaged_ = true;
    if (!damaged_)
        leading_.push_back({head, message});
    AddWrite(HeadBytes(head));
    AddWrite(std::move(body));
}

void PipeScript::AddWrite(Bytes bytes) {
    writes_.push_back(std::move(bytes));
}
