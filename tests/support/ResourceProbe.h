#pragma once
#include <cstdint>

// What a process holds at one moment: kernel handles, USER objects and top-level windows, its
// threads, bytes in busy blocks of all its heaps, and private memory. Leak checks compare two
// samples.
struct ResourceSample {
    uint32_t handles = 0;
    uint32_t userObjects = 0;
    uint32_t windows = 0;
    uint32_t threads = 0;
    uint64_t heapBytes = 0;
    uint64_t privateBytes = 0;
};

class ResourceProbe {
  public:
    static ResourceSample Take();
    // Only what is cheap to read often: private memory and heap bytes.
    static ResourceSample TakeMemory();
    // Only what can be counted: handles, USER objects, windows and threads.
    static ResourceSample TakeCounts();
    // How many handles this process holds.
    static uint32_t Handles();
    // The threads of this process.
    static uint32_t Threads();
    // Bytes in busy blocks of all the process's heaps.
    static uint64_t HeapBytes();
};
