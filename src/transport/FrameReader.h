#pragma once
#include "transport/CEncryptBase.h"
#include "transport/MessageSource.h"
#include "transport/PipeMsgHead.h"

#include <cstdint>
#include <memory>

// Reads frames (a 12-byte head message, then a body message of the announced length) from a
// MessageSource and turns bodies into PipeDelivery records. No platform calls: the reader thread
// and the greeting check drive it with a pipe, a fuzzer with bytes in memory.
//
// The body is read straight into the message area of a PipeDelivery record and decrypted there,
// so a frame costs one heap block, the one that is handed on.
class FrameReader {
  public:
    enum class Result {
        kFrame,      // head and body read; Head() and Body() hold them
        kShortHead,  // the head read finished at once with other than 12 bytes
        kHeadFailed, // the head read failed
        kOversize,   // the head announced more than kMaxBodyLen; nothing more was read
        kBodyFailed, // the body read failed, or no memory for it
    };

    explicit FrameReader(MessageSource& source) : source_(source) {}

    // Reads the next frame. The previous body is released first.
    Result ReadFrame();

    const PipeMsgHead& Head() const { return head_; }
    // The last frame's body; null once Decode has taken it.
    const uint8_t* Body() const;
    uint32_t BodyLen() const { return bodyLen_; }

    // Decrypts the last frame's body where it lies and hands over its PipeDelivery record; null
    // when the body does not decrypt or the cipher is null. Either way the body is taken.
    std::unique_ptr<uint8_t[]> Decode(CEncryptBase* cipher);

  private:
    MessageSource& source_;
    PipeMsgHead head_{};
    std::unique_ptr<uint8_t[]> record_; // the body lies at its message area
    uint32_t bodyLen_ = 0;
};
