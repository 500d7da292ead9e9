#pragma once
#include <cstdint>

// This process's memory figures, as the system reports them.
class ProcessMemory {
  public:
    static uint32_t PeakWorkingSetKiB();
};
