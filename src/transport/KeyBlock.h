#pragma once
#include <cstddef>
#include <cstdint>

// The cipher key of one frame operation: the key phrase followed by zero bytes. Built afresh
// on the stack by every operation that encrypts or decrypts, and wiped when it goes out of scope.
class KeyBlock {
  public:
    static constexpr size_t kSize = 128;

    KeyBlock();
    ~KeyBlock();
    KeyBlock(const KeyBlock&) = delete;
    KeyBlock& operator=(const KeyBlock&) = delete;

    const uint8_t* Data() const { return bytes_; }

  private:
    uint8_t bytes_[kSize];
};
