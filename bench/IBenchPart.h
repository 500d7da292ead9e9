#pragma once

class BenchTable;

// One group of measurements. The driver runs every part once per repetition, so all parts see
// the same machine load and the ratios between them hold on a noisy machine.
class IBenchPart {
  public:
    virtual ~IBenchPart() = default;
    // A repetition with record false is a warm-up: it runs everything and keeps nothing.
    // False when the part found a fault (a lost or reordered message, a failed operation).
    virtual bool RunOnce(BenchTable& table, bool record) = 0;
};
