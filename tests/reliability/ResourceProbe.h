#pragma once
#include <cstdint>

// What a process holds at one moment: kernel handles, USER objects, bytes in busy heap blocks
// of all its heaps, and private memory. Leak checks compare two samples.
struct ResourceSample {
    uint32_t handles = 0;
    uint32_t userObjects = 0;
    uint64_t heapBytes = 0;
    uint64_t privateBytes = 0;
};

class ResourceProbe {
public:
    static ResourceSample Take();
};
