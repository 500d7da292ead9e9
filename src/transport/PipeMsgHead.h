// The frame on the pipe: a 12-byte head in native byte order, then the cipher text.
#pragma once
#include <cstdint>

struct PipeMsgHead {
    int32_t bodyLen;
    int32_t reserved1;
    int32_t reserved2;
};
static_assert(sizeof(PipeMsgHead) == 12, "the head is three 32-bit words on the wire");

constexpr int32_t kFrameHeadLen = sizeof(PipeMsgHead);
// The receiving side reads no body longer than this.
constexpr uint32_t kMaxBodyLen = 65536;
// The longest message whose cipher text still fits kMaxBodyLen.
constexpr int32_t kMaxMessageLen = static_cast<int32_t>(kMaxBodyLen) - 10;

// Head word 0 is read as unsigned, so a negative length is as oversized as any other.
inline bool IsBodyLenAccepted(uint32_t bodyLen) {
    return bodyLen <= kMaxBodyLen;
}
