/*
 * Takes frames from a message source one at a time and decrypts each body inside the block it was
 * read into. ReadFrame fills the stored head, record and length; Decode then moves that record
 * out, completed with its length and head words. A caller that wants the cipher text looks at Body
 * between the two calls.
 */
#include "transport/FrameReader.h"
#include "transport/KeyBlock.h"
#include "transport/PipeDelivery.h"

#include <new>
#include <utility>

FrameReader::Result FrameReader::ReadFrame() {
    record_.reset();
    bodyLen_ = 0;
    uint8_t head[kFrameHeadLen] = {};
    switch (source_.ReadExactly(head, kFrameHeadLen)) {
    case MessageSource::ReadResult::kComplete:
        break;
    case MessageSource::ReadResult::kShortAtOnce:
        return Result::kShortHead;
    case MessageSource::ReadResult::kFailed:
        return Result::kHeadFailed;
    }
    std::memcpy(&head_, head, sizeof head_);
    // A head word of -1 becomes 4294967295 here, so it is refused before it can size the
    // allocation.
    const uint32_t len = static_cast<uint32_t>(head_.bodyLen);
    if (!IsBodyLenAccepted(len))
        return Result::kOversize;
    // The record's spare byte gives a zero-length body an address to read into, too.
    record_.reset(new (std::nothrow) uint8_t[len + kPipeDeliveryOverhead]);
    if (!record_)
        return Result::kBodyFailed;
    // An empty body is nothing to read: the next message is already the next head.
    if (len > 0 && source_.ReadExactly(record_.get() + kPipeDeliveryDataOffset, len) !=
                       MessageSource::ReadResult::kComplete) {
        record_.reset();
        return Result::kBodyFailed;
    }
    // Set only once the body is in, so a failed read leaves length 0 and no record.
    bodyLen_ = len;
    return Result::kFrame;
}

const uint8_t* FrameReader::Body() const {
    return record_ ? record_.get() + kPipeDeliveryDataOffset : nullptr;
}

std::unique_ptr<uint8_t[]> FrameReader::Decode(CEncryptBase* cipher) {
    // Moved out before the checks, so a failure frees the block too and a second call returns
    // null.
    std::unique_ptr<uint8_t[]> record = std::move(record_);
    if (!cipher || !record)
        return nullptr;
    uint8_t* const body = record.get() + kPipeDeliveryDataOffset;
    int32_t outLen = static_cast<int32_t>(bodyLen_);
    const KeyBlock key;
    if (!cipher->Decrypt(body, static_cast<int32_t>(bodyLen_), key.Data(), body, &outLen))
        return nullptr;
    std::memcpy(record.get(), &outLen, sizeof outLen);
    std::memcpy(record.get() + 4, &head_.reserved1, sizeof head_.reserved1);
    std::memcpy(record.get() + 8, &head_.reserved2, sizeof head_.reserved2);
    return record;
}
