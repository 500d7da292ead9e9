#pragma once
#include "transport/CSymmetryCrypt.h"
#include "InputDraws.h"
#include "PipeScript.h"
#include "ScriptedSource.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

// One fuzz input as the peer on the other end of the pipe: the cipher (its random draws taken
// from the input), the script of what the peer writes and a source that serves it to a reader.
class ScriptedPeer {
  public:
    ScriptedPeer(const uint8_t* data, size_t size, size_t maxPieces);
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    CSymmetryCrypt& Cipher() { return cipher_; }
    // The cipher that the reading side is given: now and then none.
    CSymmetryCrypt* ReaderCipher() { return withCipher_ ? &cipher_ : nullptr; }
    const PipeScript& Script() const { return script_; }
    ScriptedSource& Source() { return source_; }

  private:
    FuzzedDataProvider input_;
    InputDraws draws_;
    CSymmetryCrypt cipher_;
    bool withCipher_;
    PipeScript script_;
    ScriptedSource source_;
};
