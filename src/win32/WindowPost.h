#pragma once
#include <windows.h>

// Posts from a worker thread to a window of the host's thread. Windows refuses a post while that
// thread's queue holds 10000 messages (shared by all its windows): a worker then waits for room
// instead of losing the event.
class WindowPost {
  public:
    using PostMessageFn = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
    // The call that posts; a test may put one in front that finds the queue full, as Windows
    // does (Wine has no such limit).
    static PostMessageFn s_postMessage;
    // How often a refused post is tried again.
    static constexpr DWORD kRetryMs = 10;

    // Posts, trying again while the post is refused. False when the window is gone, or when stop
    // is set before there is room.
    static bool WhenRoom(HWND window, UINT message, WPARAM wParam, LPARAM lParam, HANDLE stop);
};
