/*
 * Gives the channel's constants their storage, filled from build-time macros, so a changed value
 * needs a rebuild to take effect.
 */
#include "transport/ChannelSettings.h"
#include "VexlorSettings.h"

const uint8_t kPipeKeyPhrase[kPipeKeyPhraseLen] = {VEXLOR_PIPE_KEY_PHRASE_BYTES};
const uint8_t kHandshakeGreeting[kHandshakeGreetingLen] = {VEXLOR_HANDSHAKE_GREETING_BYTES};
const uint32_t kConnectWaitMs = VEXLOR_CONNECT_WAIT_MS;
const uint32_t kClientBusyWaitMs = VEXLOR_CLIENT_BUSY_WAIT_MS;
const uint32_t kSendBoundMs = VEXLOR_SEND_BOUND_MS;
