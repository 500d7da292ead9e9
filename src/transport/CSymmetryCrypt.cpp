/*
 * Turns a message into padded, chained cipher text and back, eight bytes at a time. Encrypt sizes
 * the frame with GetEncryptLen, builds the prefix, then passes each block through EncryptWords,
 * mixing in the block before it; Decrypt undoes each step in the same block order and checks the
 * trailer. The chain values live in locals, so calls share only the draw function. The fill count
 * travels inside the first encrypted block, so Decrypt must open that block before it knows where
 * the message starts.
 */
#include "transport/CSymmetryCrypt.h"

#include <cstring>

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr int kRounds = 16;
// Encryption ends on this sum, wrapped modulo 2^32, so decryption starts from it and counts down.
constexpr uint32_t kDecryptSum = kDelta * kRounds; // 0xE3779B90
constexpr int32_t kFrameOverhead = 10;             // header byte, two random bytes, trailer
constexpr int32_t kTrailerLen = 7;

// A block as two big-endian words, whatever the machine's byte order.
struct Block {
    uint32_t y;
    uint32_t z;
};

uint32_t LoadBE(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void StoreBE(uint32_t v, uint8_t* p) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

Block Load(const uint8_t* p) {
    return {LoadBE(p), LoadBE(p + 4)};
}

void Store(Block b, uint8_t* p) {
    StoreBE(b.y, p);
    StoreBE(b.z, p + 4);
}

Block Xor(Block a, Block b) {
    return {a.y ^ b.y, a.z ^ b.z};
}

struct Key {
    uint32_t k0, k1, k2, k3;
};

Key LoadKey(const uint8_t* key) {
    return {LoadBE(key), LoadBE(key + 4), LoadBE(key + 8), LoadBE(key + 12)};
}

Block EncryptWords(Block b, const Key& k) {
    uint32_t y = b.y, z = b.z, sum = 0;
    for (int i = 0; i < kRounds; ++i) {
        sum += kDelta;
        y += ((z << 4) + k.k0) ^ (z + sum) ^ ((z >> 5) + k.k1);
        z += ((y << 4) + k.k2) ^ (y + sum) ^ ((y >> 5) + k.k3);
    }
    return {y, z};
}

Block DecryptWords(Block b, const Key& k) {
    uint32_t y = b.y, z = b.z, sum = kDecryptSum;
    for (int i = 0; i < kRounds; ++i) {
        // z was changed last in the round, so it is restored first, from the same y that changed
        // it.
        z -= ((y << 4) + k.k2) ^ (y + sum) ^ ((y >> 5) + k.k3);
        y -= ((z << 4) + k.k0) ^ (z + sum) ^ ((z >> 5) + k.k1);
        sum -= kDelta;
    }
    return {y, z};
}

} // namespace

void CSymmetryCrypt::TeaEncryptBlock(const uint8_t* in, const uint8_t* key, uint8_t* out) {
    Store(EncryptWords(Load(in), LoadKey(key)), out);
}

void CSymmetryCrypt::TeaDecryptBlock(const uint8_t* in, const uint8_t* key, uint8_t* out) {
    Store(DecryptWords(Load(in), LoadKey(key)), out);
}

int32_t CSymmetryCrypt::GetEncryptLen(int32_t len) {
    if (len < 0)
        return 0;
    // Added in 64 bits, so a len near INT32_MAX cannot overflow before the range check. A len of 5
    // gives 15, rounded up to 16.
    int64_t total = int64_t(len) + kFrameOverhead;
    if (total % 8 != 0)
        total += 8 - total % 8;
    return total > INT32_MAX ? 0 : int32_t(total);
}

void CSymmetryCrypt::Encrypt(const uint8_t* in, int32_t len, const uint8_t* key, uint8_t* out,
                             int32_t* outLen) {
    if (!in || !key || !out || !outLen || len < 0)
        return;
    const int32_t total = GetEncryptLen(len);
    if (total == 0)
        return;
    const int32_t pad = total - len - kFrameOverhead;

    // Stream = prefix (header byte, pad fill bytes, two random bytes), message, zero trailer.
    uint8_t prefix[3 + 7];
    // The low three bits give Decrypt the fill count, 0 to 7; the other five come from the draw.
    prefix[0] = uint8_t((draw_() & 0xF8) | pad);
    for (int32_t i = 1; i < 3 + pad; ++i)
        prefix[i] = uint8_t(draw_());
    const int32_t prefixLen = 3 + pad;
    const int32_t msgEnd = prefixLen + len;

    const Key k = LoadKey(key);
    Block prevX{0, 0}, prevC{0, 0};
    *outLen = 0;
    for (int32_t offset = 0; offset < total; offset += 8) {
        Block plain;
        // Blocks wholly inside the message load directly; the rest are assembled by byte. With len
        // 5, pad is 1: block 0 holds 4 prefix and 4 message bytes, block 1 the last message byte
        // and 7 zeros.
        if (offset >= prefixLen && offset + 8 <= msgEnd) {
            plain = Load(in + (offset - prefixLen));
        } else {
            uint8_t bytes[8];
            for (int32_t i = 0; i < 8; ++i) {
                const int32_t s = offset + i;
                bytes[i] = s < prefixLen ? prefix[s] : s < msgEnd ? in[s - prefixLen] : 0;
            }
            plain = Load(bytes);
        }
        const Block x = Xor(plain, prevC);
        const Block c = Xor(EncryptWords(x, k), prevX);
        Store(c, out + offset);
        *outLen += 8;
        prevX = x;
        prevC = c;
    }
}

int32_t CSymmetryCrypt::Decrypt(const uint8_t* in, int32_t len, const uint8_t* key, uint8_t* out,
                                int32_t* outLen) {
    if (!in || !key || !out || !outLen)
        return 0;
    if (len < 16 || len % 8 != 0)
        return 0;

    const Key k = LoadKey(key);
    const Block first = DecryptWords(Load(in), k);
    const int32_t pad = int32_t(first.y >> 24) & 7;
    const int32_t plainLen = len - pad - kFrameOverhead;
    // 16 bytes with a fill count of 7 would give a plainLen of -1. Capacity is checked before
    // anything is written.
    if (plainLen < 0 || *outLen < plainLen)
        return 0;
    *outLen = plainLen;

    const int32_t prefixLen = 3 + pad;
    const int32_t msgEnd = len - kTrailerLen; // == prefixLen + plainLen
    Block prevX{0, 0}, prevC{0, 0};
    for (int32_t offset = 0; offset < len; offset += 8) {
        const Block c = Load(in + offset);
        const Block x = offset == 0 ? first : DecryptWords(Xor(prevX, c), k);
        const Block plain = Xor(x, prevC);
        prevX = x;
        prevC = c;
        if (offset >= prefixLen && offset + 8 <= msgEnd) {
            // Lands at least 3 bytes before offset, so decrypting in place never overwrites cipher
            // text still to be read; the previous block is kept in prevC.
            Store(plain, out + (offset - prefixLen));
            continue;
        }
        uint8_t bytes[8];
        Store(plain, bytes);
        for (int32_t i = 0; i < 8; ++i) {
            const int32_t s = offset + i;
            // The trailer is checked last, so on this failure out and *outLen have already been
            // written.
            if (s >= msgEnd) {
                if (bytes[i] != 0)
                    return 0; // wrong key or damaged text
            } else if (s >= prefixLen) {
                out[s - prefixLen] = bytes[i];
            }
        }
    }
    return 1;
}
