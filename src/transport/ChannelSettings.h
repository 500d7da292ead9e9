// The two values that both processes of a channel must share, fixed at build time.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kPipeKeyPhraseLen = 20;
constexpr size_t kHandshakeGreetingLen = 12;

extern const uint8_t kPipeKeyPhrase[kPipeKeyPhraseLen];
extern const uint8_t kHandshakeGreeting[kHandshakeGreetingLen];
