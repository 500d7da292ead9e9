#pragma once
#include "IBenchLink.h"

#include <functional>
#include <vector>

// The far end of a link: echoes, streams on request, reports its figures, ends on request.
class BenchPeer {
  public:
    using Stats = std::function<std::vector<uint32_t>()>;

    // stats gives the words of this process's answer to kStats; it may be empty.
    BenchPeer(IBenchLink& link, Stats stats) : link_(link), stats_(std::move(stats)) {}
    // Serves the driver until it asks to end (0) or the link fails (1).
    int Run();

  private:
    void Handle(const uint8_t* data, int32_t len);

    IBenchLink& link_;
    Stats stats_;
    std::vector<uint8_t> out_;
    uint32_t sendNanoseconds_ = 0;
    bool quit_ = false;
    bool failed_ = false;
};
