#pragma once
// Decrypt held to its rules, for every fuzz target that decrypts: a rejection leaves the
// out-length and the output as the failure rules say, and accepted bytes re-encrypt to a text of
// the same length that decrypts to the same bytes. A broken rule ends the run (FuzzCheck.h).
#include "transport/CSymmetryCrypt.h"
#include "ExactBuffer.h"

#include <cstdint>
#include <vector>

enum class NullArg { None, In, Key, Out, OutLen };

struct DecryptCall {
    const ExactBuffer* text;
    int32_t len;
    const uint8_t* key;
    int32_t capacity;
    NullArg null;
};

// Header byte, two random bytes and the seven-byte trailer around every message.
constexpr int32_t kCipherOverhead = 10;

// Runs Decrypt once, into a buffer of exactly the capacity, and holds it to the failure rules.
// Returns true, with the plain bytes, when it was accepted.
bool DecryptChecked(CSymmetryCrypt& cipher, const DecryptCall& call, std::vector<uint8_t>* plain);

// Encrypts into a buffer of exactly the cipher-text length, which Encrypt must fill.
std::vector<uint8_t> EncryptChecked(CSymmetryCrypt& cipher, const std::vector<uint8_t>& message,
                                    const uint8_t* key);

// Accepted bytes encrypt again to a text of len bytes that decrypts to the same bytes.
void RequireRoundTrip(CSymmetryCrypt& cipher, const std::vector<uint8_t>& plain, int32_t len,
                      const uint8_t* key);
