/*
 * Make writes numbered, checksummed payloads and Check verifies them without rebuilding the
 * pattern.
 */
#include "SequencedPayload.h"

#include <cstring>

namespace {

uint32_t ReadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

void WriteWord(uint8_t* p, uint32_t w) {
    std::memcpy(p, &w, sizeof w);
}

} // namespace

uint32_t SequencedPayload::Checksum(const uint8_t* data, size_t len) {
    // FNV-1a over all but the checksum word itself.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < len; ++i) {
        // Make computes the sum before storing it and Check afterwards, so these bytes must not
        // count.
        if (i >= 8 && i < 12)
            continue;
        h = (h ^ data[i]) * 16777619u;
    }
    return h;
}

std::vector<uint8_t> SequencedPayload::Make(uint32_t seq, size_t len) {
    std::vector<uint8_t> p(len < kMinLen ? kMinLen : len);
    WriteWord(&p[0], seq);
    WriteWord(&p[4], uint32_t(p.size()));
    uint32_t x = seq * 2654435761u + 1;
    for (size_t i = kMinLen; i < p.size(); ++i) {
        // Wraps modulo 2^32. For seq 0, x goes from 1 to 1103527590, whose top byte gives 65 as
        // the first pattern byte.
        x = x * 1103515245u + 12345u;
        p[i] = uint8_t(x >> 24);
    }
    WriteWord(&p[8], Checksum(p.data(), p.size()));
    return p;
}

bool SequencedPayload::Check(const uint8_t* data, size_t len, uint32_t* seq) {
    // The length test comes first, so the header reads stay inside data.
    if (!data || len < kMinLen || ReadWord(data + 4) != len)
        return false;
    if (ReadWord(data + 8) != Checksum(data, len))
        return false;
    *seq = ReadWord(data);
    return true;
}
