#pragma once
#include <cstdint>

// Where frames come from: one pipe message at a time. A pipe backs it in the library; a fuzzer or
// a test can back it with bytes in memory.
class MessageSource {
  public:
    enum class ReadResult {
        kComplete,    // exactly count bytes arrived
        kShortAtOnce, // the read finished at once with another count
        kFailed,      // the read failed, timed out, was stopped or ended with another count
    };

    // Reads exactly count bytes (count > 0) of the next message into buffer.
    virtual ReadResult ReadExactly(uint8_t* buffer, uint32_t count) = 0;

  protected:
    ~MessageSource() = default;
};
