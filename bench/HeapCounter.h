#pragma once
#include <cstdint>
#include <windows.h>

// Counts the heap blocks one module takes from the C runtime (malloc, calloc, realloc), by
// pointing that module's import slots at counting wrappers. It sees the library's own
// allocations on every thread, and nothing of the program around it.
class HeapCounter {
  public:
    // Once per process, for one module; false when the module imports none of them.
    static bool Install(HMODULE module);
    static uint64_t Allocations();
    static uint64_t Bytes();
    static void Reset();
};
