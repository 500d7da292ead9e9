#pragma once
#include "transport/CEncryptBase.h"
#include "transport/MessageSource.h"
#include "transport/PipeMsgHead.h"

#include <cstdint>
#include <memory>

// Reads frames (a 12-byte head message, then a body message of the announced length) from a
// MessageSource and turns bodies into PipeDelivery records. No platform calls: the reader thread
// and the greeting check drive it with a pipe, a fuzzer with bytes in memory.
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
    const uint8_t* Body() const { return body_.get(); }
    uint32_t BodyLen() const { return bodyLen_; }

    // Decrypts the last frame's body into a new PipeDelivery record; null when the body does not
    // decrypt, the cipher is null or memory runs out.
    std::unique_ptr<uint8_t[]> Decode(CEncryptBase* cipher) const;

  private:
    MessageSource& source_;
    PipeMsgHead head_{};
    std::unique_ptr<uint8_t[]> body_;
    uint32_t bodyLen_ = 0;
};
