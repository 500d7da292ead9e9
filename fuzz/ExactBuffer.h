#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A heap block of exactly the size a call is told, so AddressSanitizer catches any access beyond
// it. Filled with a marker, so a test can see which bytes were written. A size of 0 still gives a
// valid, distinct pointer.
class ExactBuffer {
  public:
    static constexpr uint8_t kFill = 0xA5;

    explicit ExactBuffer(size_t size);
    explicit ExactBuffer(const std::vector<uint8_t>& bytes);

    uint8_t* Data() const { return bytes_.get(); }
    size_t Size() const { return size_; }
    // True when no byte from offset on has been written.
    bool UntouchedFrom(size_t offset) const;

  private:
    size_t size_;
    std::unique_ptr<uint8_t[]> bytes_;
};
