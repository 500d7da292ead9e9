// The build's settings: the two values that both processes of a channel must share, and the
// bounds of its waits, in milliseconds. Fixed at build time.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kPipeKeyPhraseLen = 20;
constexpr size_t kHandshakeGreetingLen = 12;

extern const uint8_t kPipeKeyPhrase[kPipeKeyPhraseLen];
extern const uint8_t kHandshakeGreeting[kHandshakeGreetingLen];

// How long the server's connection thread waits for a client after WaitConnect.
extern const uint32_t kConnectWaitMs;
// The longest a pipe held by another client may keep Connect waiting for a free instance.
extern const uint32_t kClientBusyWaitMs;
// How long one write of a send may stay pending (a peer that stops reading) before it fails.
extern const uint32_t kSendBoundMs;
