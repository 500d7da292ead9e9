#pragma once
#include <cstdint>

// The frame cipher. Keyed per call: the key points at least 16 bytes, of which the first 16 are
// used.
class CEncryptBase {
  public:
    // Cipher-text length for a message of len bytes; 0 for a negative len or one without a
    // 32-bit cipher-text length.
    virtual int32_t GetEncryptLen(int32_t len) = 0;
    // Writes GetEncryptLen(len) bytes to out and that count to *outLen. Does nothing when a
    // pointer is null or len is negative.
    virtual void Encrypt(const uint8_t* in, int32_t len, const uint8_t* key, uint8_t* out,
                         int32_t* outLen) = 0;
    // *outLen holds out's capacity on entry and the plain length afterwards. 1 on success. out
    // may be in itself: the reader decrypts a body where it was read.
    virtual int32_t Decrypt(const uint8_t* in, int32_t len, const uint8_t* key, uint8_t* out,
                            int32_t* outLen) = 0;
    virtual ~CEncryptBase() = default;
};
