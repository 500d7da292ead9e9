/*
 * Reads one frame from a client and decides whether its decrypted body is the greeting. Judge
 * sorts out the failed reads and bad heads first, so only a whole frame reaches Matches.
 */
#include "pipe/GreetingCheck.h"
#include "transport/ChannelSettings.h"
#include "transport/FrameReader.h"
#include "transport/KeyBlock.h"

#include <cstring>

GreetingCheck::Verdict GreetingCheck::Judge(MessageSource& source, CEncryptBase* cipher) {
    FrameReader reader(source);
    switch (reader.ReadFrame()) {
    case FrameReader::Result::kFrame:
        break;
    case FrameReader::Result::kHeadFailed:
    case FrameReader::Result::kBodyFailed:
        return Verdict::kNoGreeting;
    case FrameReader::Result::kShortHead:
    case FrameReader::Result::kOversize:
        return Verdict::kWrongGreeting;
    }
    return Matches(reader.Body(), reader.BodyLen(), cipher) ? Verdict::kGreeted
                                                            : Verdict::kWrongGreeting;
}

bool GreetingCheck::Matches(const uint8_t* body, uint32_t bodyLen, CEncryptBase* cipher) {
    // Zeroed so that a 12-byte plain text finds its end at index 12, and so that a null cipher or
    // body leaves an empty text, which does not match.
    uint8_t plainArea[kPlainAreaSize] = {};
    if (cipher && body) {
        int32_t capacity = kPlainAreaSize;
        const KeyBlock key;
        cipher->Decrypt(body, static_cast<int32_t>(bodyLen), key.Data(), plainArea, &capacity);
    }
    // Read as a zero-terminated text: the greeting, then the end of the text.
    return std::memcmp(plainArea, kHandshakeGreeting, kHandshakeGreetingLen) == 0 &&
           plainArea[kHandshakeGreetingLen] == 0;
}
