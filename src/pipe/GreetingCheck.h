#pragma once
#include "transport/CEncryptBase.h"
#include "transport/MessageSource.h"

#include <cstdint>

// The server's check of a client's first frame. No platform calls, so a fuzzer can drive it.
class GreetingCheck {
  public:
    // Decrypted text is taken into an area of this size; a longer plain text cannot pass.
    static constexpr int32_t kPlainAreaSize = 260;

    // Reads one frame from source and checks it: true when it is the greeting.
    static bool Run(MessageSource& source, CEncryptBase* cipher);

    // True when body decrypts to the 12 greeting bytes, alone or followed by a zero byte.
    // The cipher's own verdict is not consulted: the text alone decides.
    static bool Matches(const uint8_t* body, uint32_t bodyLen, CEncryptBase* cipher);
};
