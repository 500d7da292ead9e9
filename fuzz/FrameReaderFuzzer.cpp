// The receiver's frame reading on any stream of pipe messages: no read or write beyond a buffer;
// a body that is the message the peer wrote; a delivery record that holds exactly what Decrypt
// makes of the body, with the head words, and whose text re-encrypts consistently; the
// well-formed frames that open the stream delivered first, whole and in order; and an ending
// that matches what the stream held.
#include "transport/CSymmetryCrypt.h"
#include "DecryptChecks.h"
#include "ExactBuffer.h"
#include "transport/FrameReader.h"
#include "FuzzCheck.h"
#include "transport/KeyBlock.h"
#include "transport/PipeDelivery.h"
#include "ScriptedPeer.h"

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

bool SameBytes(const uint8_t* a, const Bytes& b, size_t len) {
    return b.size() == len && (len == 0 || std::memcmp(a, b.data(), len) == 0);
}

// Checks one frame that the reader returned, the n-th of the stream.
void CheckFrame(FrameReader& reader, ScriptedPeer& peer, size_t n) {
    const ScriptedSource& source = peer.Source();
    const PipeScript& script = peer.Script();
    CSymmetryCrypt& cipher = peer.Cipher();
    const bool withCipher = peer.ReaderCipher() != nullptr;
    const uint32_t len = reader.BodyLen();
    Require(len == uint32_t(reader.Head().bodyLen), "body length is not the announced one");
    Require(IsBodyLenAccepted(len), "a body beyond the bound was read");

    // An empty body takes no message of its own.
    const std::vector<Bytes>& writes = script.Writes();
    const size_t taken = source.MessagesTaken();
    Require(taken >= (len > 0 ? 2u : 1u), "a frame from fewer messages than it has parts");
    const Bytes& headMessage = writes[taken - (len > 0 ? 2 : 1)];
    Require(SameBytes(reinterpret_cast<const uint8_t*>(&reader.Head()), headMessage,
                      sizeof(PipeMsgHead)),
            "the head is not the message that was read");
    Require(len == 0 || SameBytes(reader.Body(), writes[taken - 1], len),
            "the body is not the message that was read");

    const KeyBlock key;
    const ExactBuffer body(Bytes(reader.Body(), reader.Body() + len));
    Bytes plain;
    const bool decrypts = DecryptChecked(
        cipher, DecryptCall{&body, int32_t(len), key.Data(), int32_t(len), NullArg::None}, &plain);
    const std::unique_ptr<uint8_t[]> record = reader.Decode(peer.ReaderCipher());
    Require(bool(record) == (withCipher && decrypts), "delivered what does not decrypt, or not");
    if (withCipher && n < script.LeadingFrames().size())
        Require(record != nullptr, "a well-formed frame was not delivered");
    if (!record)
        return;

    Require(PipeDeliveryLength(record.get()) == int32_t(plain.size()), "wrong delivered length");
    Require(SameBytes(PipeDeliveryData(record.get()), plain, plain.size()),
            "delivered other bytes than the body decrypts to");
    Require(std::memcmp(record.get() + 4, &reader.Head().reserved1, 8) == 0,
            "the head words were not carried over");
    RequireRoundTrip(cipher, plain, int32_t(len), key.Data());

    if (n < script.LeadingFrames().size()) {
        const PipeScript::Frame& sent = script.LeadingFrames()[n];
        Require(plain == sent.message, "a well-formed frame arrived with other bytes");
        Require(std::memcmp(&reader.Head(), &sent.head, sizeof sent.head) == 0,
                "a well-formed frame arrived with another head");
    }
}

void CheckEnding(FrameReader::Result result, const FrameReader& reader,
                 const ScriptedSource& source, const PipeScript& script, size_t frames) {
    using R = MessageSource::ReadResult;
    switch (result) {
    case FrameReader::Result::kFrame:
        break;
    case FrameReader::Result::kShortHead:
        Require(source.LastResult() == R::kShortAtOnce, "short head without a short read");
        break;
    case FrameReader::Result::kHeadFailed:
        Require(source.LastResult() == R::kFailed, "head failed without a failed read");
        break;
    case FrameReader::Result::kOversize:
        Require(!IsBodyLenAccepted(uint32_t(reader.Head().bodyLen)), "oversize within the bound");
        Require(source.LastResult() == R::kComplete, "oversize after a broken head read");
        break;
    case FrameReader::Result::kBodyFailed:
        Require(source.LastResult() != R::kComplete, "body failed after a complete read");
        break;
    }
    Require(reader.Body() == nullptr && reader.BodyLen() == 0, "a body kept after the end");
    Require(frames >= script.LeadingFrames().size(), "stopped before the well-formed frames");
    // A stream of nothing but well-formed frames ends only when the peer is gone.
    if (script.LeadingFrames().size() * 2 == script.Writes().size())
        Require(result == FrameReader::Result::kHeadFailed &&
                    source.MessagesTaken() == script.Writes().size(),
                "a clean stream ended otherwise than with the peer gone");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptedPeer peer(data, size, 16);
    FrameReader reader(peer.Source());
    for (size_t frames = 0;; ++frames) {
        const FrameReader::Result result = reader.ReadFrame();
        if (result != FrameReader::Result::kFrame) {
            CheckEnding(result, reader, peer.Source(), peer.Script(), frames);
            break;
        }
        Require(frames < peer.Script().Writes().size(), "more frames than pipe messages");
        CheckFrame(reader, peer, frames);
    }
    return 0;
}
