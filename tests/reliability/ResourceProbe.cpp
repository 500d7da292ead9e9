/*
 * Samples what this process holds by asking the system and walking its heaps. TakeMemory gathers
 * the two memory figures, and Take adds handles, USER objects and windows to them.
 */
#include "ResourceProbe.h"
#include "RawPipe.h"

#include <windows.h>
#include <psapi.h>

#include <vector>

namespace {

// Wine answers GetGuiResources with 0, so windows are also counted by enumerating the process's
// top-level windows, which is what the library creates.
BOOL CALLBACK CountOwnWindow(HWND window, LPARAM counter) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == GetCurrentProcessId())
        ++*reinterpret_cast<uint32_t*>(counter);
    // TRUE keeps the enumeration going past windows of other processes.
    return TRUE;
}

uint64_t BusyHeapBytes() {
    // The 16 spare slots leave room for heaps created between the two calls.
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(DWORD(heaps.size()), heaps.data()));
    uint64_t total = 0;
    for (HANDLE heap : heaps) {
        // The lock keeps other threads from changing the heap during the walk. A heap that can't
        // be locked is left out of the total.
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

ResourceSample ResourceProbe::TakeMemory() {
    ResourceSample s;
    s.heapBytes = BusyHeapBytes();
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc),
                             sizeof pmc))
        s.privateBytes =
            pmc.PrivateUsage ? pmc.PrivateUsage : pmc.PagefileUsage; // Wine: 0, or the other
    return s;
}

ResourceSample ResourceProbe::Take() {
    // Memory comes first, so nothing the calls below allocate is counted in this sample.
    ResourceSample s = TakeMemory();
    s.handles = ProcessHandleCount();
    s.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    EnumWindows(&CountOwnWindow, reinterpret_cast<LPARAM>(&s.windows));
    return s;
}
