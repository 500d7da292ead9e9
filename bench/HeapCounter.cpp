/*
 * Counts a module's C runtime allocations by replacing the addresses in its loaded import table.
 * Install finds the slots for malloc, calloc and realloc and puts wrappers there, which add to two
 * process-wide totals and then call the saved originals. Install has to come first; Reset before a
 * measured stretch and the two getters after it then give that stretch's figures.
 */
#include "HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

using MallocFn = void*(__cdecl*)(size_t);
using CallocFn = void*(__cdecl*)(size_t, size_t);
using ReallocFn = void*(__cdecl*)(void*, size_t);

// The real functions, saved by Redirect. A set g_malloc also makes Install refuse another run,
// which on the same module would save the wrapper as its own original and recurse without end.
MallocFn g_malloc = nullptr;
CallocFn g_calloc = nullptr;
ReallocFn g_realloc = nullptr;
// Atomic because the module may allocate on several threads at once. Relaxed additions are enough,
// as no other data depends on their order.
std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_bytes{0};

// Runs before the allocation, so a request that then fails is counted too. Frees are not seen: the
// totals are blocks requested, not blocks in use.
void Count(size_t bytes) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(bytes, std::memory_order_relaxed);
}

void* __cdecl CountingMalloc(size_t size) {
    Count(size);
    return g_malloc(size);
}

void* __cdecl CountingCalloc(size_t count, size_t size) {
    Count(count * size);
    return g_calloc(count, size);
}

// Adds the whole new size, not the growth: going from 100 to 150 bytes adds one allocation and 150
// bytes.
void* __cdecl CountingRealloc(void* block, size_t size) {
    Count(size);
    return g_realloc(block, size);
}

// Swaps one import slot; the slot's old target is what the wrapper calls on.
template <typename Fn> bool Redirect(ULONG_PTR* slot, Fn wrapper, Fn& original) {
    DWORD oldProtect = 0;
    // The import table may lie on read-only pages, where the write below would fault.
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &oldProtect))
        return false;
    // Saved before the slot changes, since a call can come through the wrapper as soon as it does.
    original = reinterpret_cast<Fn>(*slot);
    *slot = reinterpret_cast<ULONG_PTR>(wrapper);
    VirtualProtect(slot, sizeof *slot, oldProtect, &oldProtect);
    return true;
}

} // namespace

bool HeapCounter::Install(HMODULE module) {
    if (!module || g_malloc)
        return false;
    auto* base = reinterpret_cast<uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // Without an import directory there is nothing to walk.
    if (imports.VirtualAddress == 0)
        return false;
    int redirected = 0;
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name; ++entry) {
        if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), "msvcrt.dll") != 0)
            continue;
        // Two parallel arrays: this one still holds the import names, the other the addresses the
        // loader filled in, so both advance together.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const char* name = reinterpret_cast<const char*>(
                reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
            auto* slot = reinterpret_cast<ULONG_PTR*>(&slots->u1.Function);
            if (std::strcmp(name, "malloc") == 0)
                redirected += Redirect<MallocFn>(slot, &CountingMalloc, g_malloc);
            else if (std::strcmp(name, "calloc") == 0)
                redirected += Redirect<CallocFn>(slot, &CountingCalloc, g_calloc);
            else if (std::strcmp(name, "realloc") == 0)
                redirected += Redirect<ReallocFn>(slot, &CountingRealloc, g_realloc);
        }
    }
    return redirected > 0;
}

uint64_t HeapCounter::Allocations() {
    return g_allocations.load();
}

uint64_t HeapCounter::Bytes() {
    return g_bytes.load();
}

void HeapCounter::Reset() {
    g_allocations = 0;
    g_bytes = 0;
}
