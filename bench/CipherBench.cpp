/*
 * Measures the cipher's speed in both directions against a bare chain of its block function. The
 * constructor prepares plain and encrypted buffers for each size, and RunOnce times four
 * operations on each and records them only outside warm-up.
 */
#include "CipherBench.h"
#include "BenchTable.h"
#include "Stopwatch.h"

#include "transport/KeyBlock.h"

namespace {

// Bytes pushed through each measurement of one repetition; enough for tens of milliseconds.
constexpr int64_t kBytesPerMeasurement = 4 << 20;

using BlockFunction = void (*)(const uint8_t* in, const uint8_t* key, uint8_t* out);

// One block function call per 8 bytes, each fed by the one before: with TeaEncryptBlock
// X(j) = P(j) ^ C(j-1) and C(j) = E(X(j)); with TeaDecryptBlock X(j) = D(C(j) ^ X(j-1)).
void BareChain(BlockFunction block, const uint8_t* in, int32_t len, const uint8_t* key,
               uint8_t* out) {
    static const uint8_t zero[8] = {};
    const uint8_t* prev = zero;
    // Works in whole blocks of 8 bytes, so callers pass the encrypted length and not the message
    // length.
    for (int32_t off = 0; off < len; off += 8) {
        uint8_t x[8];
        for (int i = 0; i < 8; ++i)
            x[i] = in[off + i] ^ prev[i];
        block(x, key, out + off);
        prev = out + off;
    }
}

template <typename Op> double Throughput(int32_t len, Op op) {
    // 4194304 / 64 gives 65536 rounds, and 4194304 / 65526 gives 64, so each size handles nearly
    // the same number of bytes.
    const int64_t rounds = kBytesPerMeasurement / len;
    Stopwatch watch;
    for (int64_t i = 0; i < rounds; ++i)
        op();
    return double(rounds) * len / watch.Seconds() / 1e6;
}

} // namespace

CipherBench::CipherBench() {
    // RunSize makes its own KeyBlock, which must hold the same key for the text prepared here to
    // decrypt.
    const KeyBlock key;
    for (int32_t len : kSizes) {
        Buffers b;
        b.len = len;
        b.encLen = cipher_.GetEncryptLen(len);
        // Longer than the message because BareChain reads encLen bytes from it; the bytes after
        // len stay zero.
        b.plain.resize(b.encLen);
        for (int32_t i = 0; i < len; ++i)
            b.plain[i] = uint8_t(i * 131 + 7);
        b.cipherText.resize(b.encLen);
        b.out.resize(b.encLen);
        int32_t outLen = b.encLen;
        cipher_.Encrypt(b.plain.data(), len, key.Data(), b.cipherText.data(), &outLen);
        buffers_.push_back(std::move(b));
    }
}

bool CipherBench::RunOnce(BenchTable& table, bool record) {
    bool ok = true;
    for (Buffers& b : buffers_)
        ok = RunSize(b, table, record) && ok;
    return ok;
}

bool CipherBench::RunSize(Buffers& b, BenchTable& table, bool record) {
    const KeyBlock key;
    int32_t outLen = 0;
    bool decrypted = true;
    const double enc = Throughput(
        b.len, [&] { cipher_.Encrypt(b.plain.data(), b.len, key.Data(), b.out.data(), &outLen); });
    const double dec = Throughput(b.len, [&] {
        // Set again for each round, since Decrypt is given its address and may have changed it.
        outLen = b.len;
        // The call stands before && decrypted, so every round does the full work and one failure
        // is still remembered to the end.
        decrypted = cipher_.Decrypt(b.cipherText.data(), b.encLen, key.Data(), b.out.data(),
                                    &outLen) == 1 &&
                    decrypted;
    });
    // Throughput counts message bytes for all four, so their ratios are ratios of time.
    const double bareEnc = Throughput(b.len, [&] {
        BareChain(&CSymmetryCrypt::TeaEncryptBlock, b.plain.data(), b.encLen, key.Data(),
                  b.out.data());
    });
    const double bareDec = Throughput(b.len, [&] {
        BareChain(&CSymmetryCrypt::TeaDecryptBlock, b.cipherText.data(), b.encLen, key.Data(),
                  b.out.data());
    });
    if (record) {
        table.Add(kGroup, kEncrypt, b.len, "MB/s", enc);
        table.Add(kGroup, kDecrypt, b.len, "MB/s", dec);
        table.Add(kGroup, kBareEncrypt, b.len, "MB/s", bareEnc);
        table.Add(kGroup, kBareDecrypt, b.len, "MB/s", bareDec);
    }
    return decrypted;
}
