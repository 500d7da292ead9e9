#include "pipe/GreetingCheck.h"
#include "transport/ChannelSettings.h"
#include "transport/FrameReader.h"
#include "transport/KeyBlock.h"

#include <cstring>

bool GreetingCheck::Run(MessageSource& source, CEncryptBase* cipher) {
    FrameReader reader(source);
    if (reader.ReadFrame() != FrameReader::Result::kFrame)
        return false;
    return Matches(reader.Body(), reader.BodyLen(), cipher);
}

bool GreetingCheck::Matches(const uint8_t* body, uint32_t bodyLen, CEncryptBase* cipher) {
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
