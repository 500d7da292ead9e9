/*
 * Builds the members in declaration order: the cipher flag takes its byte before the script draws.
 */
#include "ScriptedPeer.h"

ScriptedPeer::ScriptedPeer(const uint8_t* data, size_t size, size_t maxPieces)
    : input_(data, size), draws_(input_), cipher_(&InputDraws::Draw),
      withCipher_(input_.ConsumeIntegral<uint8_t>() != 0), script_(input_, cipher_, maxPieces),
      source_(script_) {}
