#pragma once
#include "transport/CEncryptBase.h"

#include <cstdlib>

// TEA with 16 rounds and big-endian words, in a padded chaining mode: a random header whose
// low three bits count the fill bytes, two more random bytes, the message, seven zero bytes.
// Holds no key and no state, so one instance serves a sending and a reading thread at once.
class CSymmetryCrypt : public CEncryptBase {
  public:
    using RandomDraw = int (*)();

    // The draw supplies the header's random bytes; the channel uses the runtime's rand.
    explicit CSymmetryCrypt(RandomDraw draw = &std::rand) : draw_(draw) {}

    int32_t GetEncryptLen(int32_t len) override;
    void Encrypt(const uint8_t* in, int32_t len, const uint8_t* key, uint8_t* out,
                 int32_t* outLen) override;
    int32_t Decrypt(const uint8_t* in, int32_t len, const uint8_t* key, uint8_t* out,
                    int32_t* outLen) override;

    // The bare block function; out may equal in.
    static void TeaEncryptBlock(const uint8_t* in, const uint8_t* key, uint8_t* out);
    static void TeaDecryptBlock(const uint8_t* in, const uint8_t* key, uint8_t* out);

  private:
    RandomDraw draw_;
};
