#pragma once
#include "IBenchPart.h"

// What an open connection holds: kConnections channels opened in this process, both ends on this
// thread, and what the process holds more than before, per connection: kernel handles, threads,
// windows, heap bytes in busy blocks and private memory. The connections close after each count.
class OpenConnectionBench : public IBenchPart {
  public:
    static constexpr const char* kGroup = "open";
    static constexpr int kConnections = 8;

    bool RunOnce(BenchTable& table, bool record) override;
};
