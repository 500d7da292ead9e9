#include "ResourceProbe.h"
#include "RawPipe.h"

#include "win32/UniqueHandle.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <vector>

namespace {

// Wine answers GetGuiResources with 0, so windows are also counted by enumerating the process's
// top-level windows, which is what the library creates.
BOOL CALLBACK CountOwnWindow(HWND window, LPARAM counter) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == GetCurrentProcessId())
        ++*reinterpret_cast<uint32_t*>(counter);
    return TRUE;
}

} // namespace

uint32_t ResourceProbe::Threads() {
    const UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot.Valid())
        return 0;
    uint32_t count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more;
         more = Thread32Next(snapshot.Get(), &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ++count;
    return count;
}

uint64_t ResourceProbe::HeapBytes() {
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

ResourceSample ResourceProbe::TakeMemory() {
    ResourceSample s;
    s.heapBytes = HeapBytes();
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc),
                             sizeof pmc))
        s.privateBytes =
            pmc.PrivateUsage ? pmc.PrivateUsage : pmc.PagefileUsage; // Wine: 0, or the other
    return s;
}

ResourceSample ResourceProbe::TakeCounts() {
    ResourceSample s;
    s.handles = ProcessHandleCount();
    s.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    EnumWindows(&CountOwnWindow, reinterpret_cast<LPARAM>(&s.windows));
    s.threads = Threads();
    return s;
}

ResourceSample ResourceProbe::Take() {
    ResourceSample s = TakeCounts();
    const ResourceSample memory = TakeMemory();
    s.heapBytes = memory.heapBytes;
    s.privateBytes = memory.privateBytes;
    return s;
}
