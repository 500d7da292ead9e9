/*
 * Posts pipe messages with made-up parameters to this process's own pipe windows, and returns how
 * many were posted. EnumWindows gathers the windows first; a second thread then does the posting.
 */
#include "ForgedMessages.h"
#include "win32/PrivateMessages.h"

#include <windows.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

BOOL CALLBACK CollectPipeWindow(HWND window, LPARAM list) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    // The 14 characters compared are a prefix, so class names that continue after it match too.
    if (process == GetCurrentProcessId() && std::strncmp(name, "VexlorProcPipe", 14) == 0)
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

} // namespace

int PostForgedPipeMessages() {
    std::vector<HWND> windows;
    EnumWindows(&CollectPipeWindow, reinterpret_cast<LPARAM>(&windows));
    int posted = 0;
    // Joined at once, so the locals captured by reference stay valid and posted is final when
    // read.
    std::thread([&] {
        int stranger = 0;
        const WPARAM wParams[] = {0, reinterpret_cast<WPARAM>(&stranger), 0x10};
        const UINT messages[] = {WM_PIPE_CONNECT_DONE, WM_PIPE_DATA, WM_PIPE_BROKEN};
        // Three messages with three wParams each make up to 9 posts per window.
        for (HWND window : windows)
            for (UINT message : messages)
                for (WPARAM wParam : wParams)
                    posted += PostMessageA(window, message, wParam, 0x20) ? 1 : 0;
    }).join();
    return posted;
}
