#pragma once
#include <cstdint>

// This process's memory and handle figures, as the system reports them.
class ProcessMemory {
  public:
    static uint32_t PeakWorkingSetKiB();
    static uint32_t HandleCount();
};
