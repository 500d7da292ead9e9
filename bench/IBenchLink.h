#pragma once
#include <cstdint>
#include <functional>

// One end of a message channel between the driver and its peer: the raw pipe or the library.
class IBenchLink {
  public:
    using Sink = std::function<void(const uint8_t* data, int32_t len)>;

    virtual ~IBenchLink() = default;
    // Sends one message; true when it was written in full.
    virtual bool Send(const uint8_t* data, int32_t len) = 0;
    // Waits up to timeoutMs for the next message and hands it to sink (data is valid only
    // during that call). False on a timeout or a broken link.
    virtual bool ReceiveOne(const Sink& sink, uint32_t timeoutMs) = 0;
};
