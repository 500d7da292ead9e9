#pragma once
#include <windows.h>

#include <memory>

// A LocalAlloc block owned by a scope or a field; LocalFree releases it.
struct LocalFreeDeleter {
    void operator()(void* block) const { LocalFree(block); }
};
using LocalMemory = std::unique_ptr<void, LocalFreeDeleter>;
