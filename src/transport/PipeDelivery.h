// The heap record that carries one received message from a reader thread to the owner's thread:
// allocated with new[] as bodyLen + kPipeDeliveryOverhead bytes, freed with delete[] by whoever
// holds it last (the delivery window, or the reader or receiver when it cannot be delivered).
//   bytes 0-3   plain length (native order)   bytes 4-11  head words 1 and 2, unchanged
//   bytes 12..  the plain message (room for bodyLen + 1 bytes): the body is read here and
//               decrypted in place
#pragma once
#include <cstdint>
#include <cstring>

constexpr uint32_t kPipeDeliveryDataOffset = 12;
constexpr uint32_t kPipeDeliveryOverhead = kPipeDeliveryDataOffset + 1;

inline int32_t PipeDeliveryLength(const uint8_t* record) {
    int32_t len;
    std::memcpy(&len, record, sizeof len);
    return len;
}

inline const uint8_t* PipeDeliveryData(const uint8_t* record) {
    return record + kPipeDeliveryDataOffset;
}
