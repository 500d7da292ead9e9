#include "transport/KeyBlock.h"
#include "transport/ChannelSettings.h"

#include <cstring>

KeyBlock::KeyBlock() {
    std::memset(bytes_, 0, kSize);
    std::memcpy(bytes_, kPipeKeyPhrase, kPipeKeyPhraseLen);
}

KeyBlock::~KeyBlock() {
    // Volatile stores, so the wipe of a dead buffer is not optimised away.
    volatile uint8_t* p = bytes_;
    for (size_t i = 0; i < kSize; ++i)
        p[i] = 0;
}
