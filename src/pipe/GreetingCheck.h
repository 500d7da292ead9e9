#pragma once
#include "transport/CEncryptBase.h"
#include "transport/MessageSource.h"

#include <cstdint>

// The server's check of a client's first frame. No platform calls, so a fuzzer can drive it.
class GreetingCheck {
  public:
    // Decrypted text is taken into an area of this size; a longer plain text cannot pass.
    static constexpr int32_t kPlainAreaSize = 260;

    enum class Verdict {
        kGreeted,
        kNoGreeting,    // the reads failed: the client was silent, slow or gone
        kWrongGreeting, // something came, but not the greeting: most often the two ends'
                        // settings differ
    };

    // Reads one frame from source and judges it.
    static Verdict Judge(MessageSource& source, CEncryptBase* cipher);
    // True when Judge finds the greeting.
    static bool Run(MessageSource& source, CEncryptBase* cipher) {
        return Judge(source, cipher) == Verdict::kGreeted;
    }

    // True when body decrypts to the 12 greeting bytes, alone or followed by a zero byte.
    // The cipher's own verdict is not consulted: the text alone decides.
    static bool Matches(const uint8_t* body, uint32_t bodyLen, CEncryptBase* cipher);
};
