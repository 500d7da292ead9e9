#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A test message that proves itself on arrival: its sequence number, its length and a checksum
// of everything else, then bytes that follow from the sequence number.
//   bytes 0-3 sequence number, 4-7 length, 8-11 checksum, 12.. pattern (native byte order)
class SequencedPayload {
  public:
    static constexpr size_t kMinLen = 12;

    // len is raised to kMinLen when shorter.
    static std::vector<uint8_t> Make(uint32_t seq, size_t len);
    // True when data is a whole, unaltered payload; its sequence number goes to *seq.
    static bool Check(const uint8_t* data, size_t len, uint32_t* seq);

  private:
    static uint32_t Checksum(const uint8_t* data, size_t len);
};
