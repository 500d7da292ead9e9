/*
 * Fills each new block with the marker before copying any given bytes over it, so later writes
 * show up as changed markers.
 */
#include "ExactBuffer.h"

#include <cstring>

ExactBuffer::ExactBuffer(size_t size) : size_(size), bytes_(new uint8_t[size]) {
    std::memset(bytes_.get(), kFill, size);
}

ExactBuffer::ExactBuffer(const std::vector<uint8_t>& bytes) : ExactBuffer(bytes.size()) {
    // An empty vector may give a null pointer, which memcpy must not receive.
    if (!bytes.empty())
        std::memcpy(bytes_.get(), bytes.data(), bytes.size());
}

bool ExactBuffer::UntouchedFrom(size_t offset) const {
    for (size_t i = offset; i < size_; ++i)
        if (bytes_[i] != kFill)
            return false;
    return true;
}
