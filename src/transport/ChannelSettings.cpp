#include "transport/ChannelSettings.h"
#include "VexlorSettings.h"

const uint8_t kPipeKeyPhrase[kPipeKeyPhraseLen] = {VEXLOR_PIPE_KEY_PHRASE_BYTES};
const uint8_t kHandshakeGreeting[kHandshakeGreetingLen] = {VEXLOR_HANDSHAKE_GREETING_BYTES};
