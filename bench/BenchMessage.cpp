/*
 * Builds and checks messages as 32-bit words, copied with memcpy so that no alignment is needed.
 * Fill zeroes the buffer and Stamp writes the number at both ends, which Matches compares.
 */
#include "BenchMessage.h"

#include <cstring>

void BenchMessage::Fill(std::vector<uint8_t>& out, Kind kind, uint32_t seq, int32_t len) {
    out.assign(static_cast<size_t>(len < kMinLen ? kMinLen : len), 0);
    SetWord(out, 0, kind);
    Stamp(out, seq);
}

void BenchMessage::Stamp(std::vector<uint8_t>& out, uint32_t seq) {
    SetWord(out, 1, seq);
    // The last four bytes need not start on a word: with 65526 bytes they are 65522 to 65525.
    std::memcpy(out.data() + out.size() - 4, &seq, 4);
}

bool BenchMessage::Matches(const uint8_t* data, int32_t len, Kind kind, uint32_t seq,
                           int32_t expectedLen) {
    if (!data || len != expectedLen || len < kMinLen)
        return false;
    uint32_t last;
    std::memcpy(&last, data + len - 4, 4);
    return Word(data, len, 0) == kind && Word(data, len, 1) == seq && last == seq;
}

uint32_t BenchMessage::Word(const uint8_t* data, int32_t len, int32_t index) {
    uint32_t value = 0;
    // Index 2 needs 12 bytes; a word past the end reads as 0.
    if (data && (index + 1) * 4 <= len)
        std::memcpy(&value, data + index * 4, 4);
    return value;
}

void BenchMessage::SetWord(std::vector<uint8_t>& out, int32_t index, uint32_t value) {
    if (static_cast<size_t>(index + 1) * 4 <= out.size())
        std::memcpy(out.data() + index * 4, &value, 4);
}
