#include "ResourceProbe.h"

#include <windows.h>
#include <psapi.h>
#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// The system's list of every process with its threads, whole, or empty when it could not be read.
// The buffer starts at the size the last list needed: a list that does not fit is read again.
std::vector<uint64_t> ProcessList() {
    using Query = NTSTATUS(NTAPI*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);
    static const auto query = reinterpret_cast<Query>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    constexpr NTSTATUS kLengthMismatch = NTSTATUS(0xC0000004L);
    if (!query)
        return {};
    static std::atomic<size_t> words{8192};
    std::vector<uint64_t> buffer(words); // 8-byte aligned, as the records are
    for (;;) {
        ULONG needed = 0;
        const NTSTATUS status = query(SystemProcessInformation, buffer.data(),
                                      ULONG(buffer.size() * sizeof(uint64_t)), &needed);
        if (status >= 0)
            return buffer;
        if (status != kLengthMismatch)
            return {};
        buffer.resize(std::max<size_t>(buffer.size() * 2, needed / sizeof(uint64_t) + 1024));
        words = buffer.size();
    }
}

// This process's row of the list of every process, or null when the list could not be read.
const SYSTEM_PROCESS_INFORMATION* OwnRow(const std::vector<uint64_t>& list) {
    for (const char* at = reinterpret_cast<const char*>(list.data()); !list.empty();) {
        const auto* process = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(at);
        if (HandleToUlong(process->UniqueProcessId) == GetCurrentProcessId())
            return process;
        if (!process->NextEntryOffset)
            break;
        at += process->NextEntryOffset;
    }
    return nullptr;
}

// How many handles this process holds; own is its row of the process list, if that was read.
uint32_t CountHandles(const SYSTEM_PROCESS_INFORMATION* own) {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count)
        return count;
    // Wine answers 0, and its process list gives the size of the process's handle table where
    // the count belongs. Table entry i is handle value 4 * (i + 1), so asking after each value up
    // to that size counts every handle, without the thousands of calls of the whole value range.
    constexpr ULONG_PTR kHandleValuesProbed = 0x8000;
    const ULONG_PTR end =
        own ? std::min<ULONG_PTR>(4 * (ULONG_PTR(own->HandleCount) + 1), kHandleValuesProbed)
            : kHandleValuesProbed;
    for (ULONG_PTR value = 4; value < end; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
}

// The threads of this process; own is its row of the process list, if that was read. A Toolhelp
// snapshot reads that list again each time its buffer, from 4 KiB, proves too small, and maps
// its section once for each thread it lists: under Wine a snapshot cost more than the lifecycle
// sequence it checked.
uint32_t CountThreads(const SYSTEM_PROCESS_INFORMATION* own) {
    return own ? own->NumberOfThreads : 0;
}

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

uint32_t ResourceProbe::Handles() {
    const std::vector<uint64_t> list = ProcessList();
    return CountHandles(OwnRow(list));
}

uint32_t ResourceProbe::Threads() {
    const std::vector<uint64_t> list = ProcessList();
    return CountThreads(OwnRow(list));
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
    // Under Wine the process list reads /proc for every thread of every process: read it once.
    const std::vector<uint64_t> list = ProcessList();
    const SYSTEM_PROCESS_INFORMATION* own = OwnRow(list);
    s.handles = CountHandles(own);
    s.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    EnumWindows(&CountOwnWindow, reinterpret_cast<LPARAM>(&s.windows));
    s.threads = CountThreads(own);
    return s;
}

ResourceSample ResourceProbe::Take() {
    ResourceSample s = TakeCounts();
    const ResourceSample memory = TakeMemory();
    s.heapBytes = memory.heapBytes;
    s.privateBytes = memory.privateBytes;
    return s;
}
