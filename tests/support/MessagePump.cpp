/*
 * Empties the thread's message queue, tests the condition, then sleeps until new input or a short
 * timeout, and repeats until the deadline.
 */
#include "MessagePump.h"

#include <windows.h>

namespace {

void DispatchPending() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

} // namespace

bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        DispatchPending();
        if (done())
            return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        // The 10 ms cap rechecks conditions that change without a message; with 3 ms left it waits
        // 3.
        MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                  DWORD(deadline - now < 10 ? deadline - now : 10), QS_ALLINPUT);
    }
}

void PumpFor(unsigned ms) {
    PumpUntil([] { return false; }, ms);
}
