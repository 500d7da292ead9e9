// The window message loop every host runs: the library's events arrive through it.
#pragma once
#include <windows.h>

// Dispatches this thread's messages until done() holds or timeoutMs have passed; returns done().
template <class Done> bool RunMessagesUntil(Done done, DWORD timeoutMs) {
    // A thread timer wakes GetMessage now and then, so the deadline is noticed.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);
    const DWORD start = GetTickCount();
    MSG msg;
    while (!done() && GetTickCount() - start < timeoutMs && GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    KillTimer(nullptr, timer);
    return done();
}

// Dispatches what is queued now, for instance the releases just requested.
inline void DispatchQueuedMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}
