#include "ThreadSettle.h"

#include "ResourceProbe.h"

#include <cstdio>

namespace {

// The threads that have started and not begun to end: the loader calls the callback below on
// each thread, once it runs and once it ends.
LONG g_running = 0;

void NTAPI CountThreads(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH)
        InterlockedIncrement(&g_running);
    else if (reason == DLL_THREAD_DETACH)
        InterlockedDecrement(&g_running);
}

} // namespace

// The loader runs the callbacks listed in the .CRT$XL* sections, which the C runtime brackets.
extern "C" __attribute__((section(".CRT$XLV"), used)) const PIMAGE_TLS_CALLBACK vexlorCountThreads =
    &CountThreads;

bool ThreadSettle::Wait(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    for (;;) {
        const LONG settled = 1 + InterlockedCompareExchange(&g_running, 0, 0);
        const uint32_t threads = ResourceProbe::Threads();
        if (threads <= uint32_t(settled))
            return true;
        if (GetTickCount64() >= end) {
            std::fprintf(
                stderr, "test kit: %u threads, of which %ld started and not ending, after %lu ms\n",
                threads, settled, static_cast<unsigned long>(ms));
            return false;
        }
        Sleep(1);
    }
}
