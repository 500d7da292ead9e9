/*
 * Searches texts for exact, case-sensitive copies of strings built once from the channel settings.
 */
#include "SecretScan.h"
#include "transport/ChannelSettings.h"

namespace {

const std::string kPhrase(reinterpret_cast<const char*>(kPipeKeyPhrase), kPipeKeyPhraseLen);
// Must stay below kPhrase: statics of one source file are initialized in the order they are
// defined.
const std::string kCipherKey = kPhrase.substr(0, 16);
const std::string kGreeting(reinterpret_cast<const char*>(kHandshakeGreeting),
                            kHandshakeGreetingLen);

} // namespace

bool SecretScan::In(const std::string& text) {
    return text.find(kCipherKey) != std::string::npos || text.find(kGreeting) != std::string::npos;
}

bool SecretScan::AnyIn(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) {
        if (In(t))
            return true;
    }
    return false;
}
