/*
 * Reads the calling process's peak working set, rounded down to whole KiB, or 0 if the query
 * fails.
 */
#include "ProcessMemory.h"

#include <windows.h>

#include <psapi.h>

uint32_t ProcessMemory::PeakWorkingSetKiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return uint32_t(counters.PeakWorkingSetSize / 1024);
}
