/*
 * Retries a refused post and uses the wait on the stop event as its pause, so a stop cuts the
 * pause short.
 */
#include "win32/WindowPost.h"

WindowPost::PostMessageFn WindowPost::s_postMessage = &PostMessageA;

bool WindowPost::WhenRoom(HWND window, UINT message, WPARAM wParam, LPARAM lParam, HANDLE stop) {
    for (;;) {
        if (s_postMessage(window, message, wParam, lParam))
            return true;
        if (!IsWindow(window) || WaitForSingleObject(stop, kRetryMs) == WAIT_OBJECT_0)
            return false;
    }
}
