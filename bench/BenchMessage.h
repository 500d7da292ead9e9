#pragma once
#include <cstdint>
#include <vector>

// The messages between the driver and its peer, the same over the raw pipe and the channel.
// Word 0 is the kind, word 1 a sequence number or count; echoed and streamed messages repeat
// the sequence number in their last word, so a cut or shifted message does not pass the check.
class BenchMessage {
  public:
    enum Kind : uint32_t {
        kEcho = 0x4F484345,   // "ECHO": the peer sends it back unchanged
        kStream = 0x4D525453, // "STRM": word 1 count, word 2 size; the peer sends count kData
        kData = 0x41544144,   // "DATA": one streamed message
        kStats = 0x54415453,  // "STAT": the peer answers with its figures after word 1
        kQuit = 0x54495551,   // "QUIT": the peer ends
    };
    static constexpr int32_t kMinLen = 12;

    // A message of len bytes (at least kMinLen) of the given kind and sequence number.
    static void Fill(std::vector<uint8_t>& out, Kind kind, uint32_t seq, int32_t len);
    // Gives a filled message another sequence number without touching the rest.
    static void Stamp(std::vector<uint8_t>& out, uint32_t seq);
    // True when data is a message that Fill(kind, seq, len) would make.
    static bool Matches(const uint8_t* data, int32_t len, Kind kind, uint32_t seq,
                        int32_t expectedLen);
    static uint32_t Word(const uint8_t* data, int32_t len, int32_t index);
    static void SetWord(std::vector<uint8_t>& out, int32_t index, uint32_t value);
};
