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

namespace {
// Handle values are multiples of 4, handed out from the bottom of the process's table.
constexpr uintptr_t kHighestProbedHandle = 0x10000;
} // namespace

uint32_t ProcessMemory::HandleCount() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0)
        return uint32_t(count);
    // Wine answers 0: count the values that name an open handle instead.
    for (uintptr_t value = 4; value <= kHighestProbedHandle; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return uint32_t(count);
}
