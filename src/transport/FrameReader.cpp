#include "transport/FrameReader.h"
#include "transport/KeyBlock.h"
#include "transport/PipeDelivery.h"

#include <new>

FrameReader::Result FrameReader::ReadFrame() {
    body_.reset();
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
    const uint32_t len = static_cast<uint32_t>(head_.bodyLen);
    if (!IsBodyLenAccepted(len))
        return Result::kOversize;
    // One spare byte, so a zero-length body still has an address to read into.
    body_.reset(new (std::nothrow) uint8_t[len + 1]);
    if (!body_)
        return Result::kBodyFailed;
    // An empty body is nothing to read: the next message is already the next head.
    if (len > 0 && source_.ReadExactly(body_.get(), len) != MessageSource::ReadResult::kComplete) {
        body_.reset();
        return Result::kBodyFailed;
    }
    bodyLen_ = len;
    return Result::kFrame;
}

std::unique_ptr<uint8_t[]> FrameReader::Decode(CEncryptBase* cipher) const {
    if (!cipher || !body_)
        return nullptr;
    std::unique_ptr<uint8_t[]> record(new (std::nothrow) uint8_t[bodyLen_ + kPipeDeliveryOverhead]);
    if (!record)
        return nullptr;
    int32_t outLen = static_cast<int32_t>(bodyLen_);
    const KeyBlock key;
    if (!cipher->Decrypt(body_.get(), static_cast<int32_t>(bodyLen_), key.Data(),
                         record.get() + kPipeDeliveryDataOffset, &outLen))
        return nullptr;
    std::memcpy(record.get(), &outLen, sizeof outLen);
    std::memcpy(record.get() + 4, &head_.reserved1, sizeof head_.reserved1);
    std::memcpy(record.get() + 8, &head_.reserved2, sizeof head_.reserved2);
    return record;
}
