#include "ResourceProbe.h"

#include <windows.h>
#include <psapi.h>

#include <vector>

namespace {

uint64_t BusyHeapBytes() {
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(DWORD(heaps.size()), heaps.data()));
    uint64_t total = 0;
    for (HANDLE heap : heaps) {
        if (!HeapLock(heap))
            continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                total += entry.cbData;
        }
        HeapUnlock(heap);
    }
    return total;
}

} // namespace

ResourceSample ResourceProbe::Take() {
    ResourceSample s;
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    s.handles = handles;
    s.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    s.heapBytes = BusyHeapBytes();
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc),
                             sizeof pmc))
        s.privateBytes = pmc.PrivateUsage;
    return s;
}
