// Another process of the desktop that goes after a host's hidden windows with what anybody can
// read from them: it finds the windows of the host process (EnumWindows, then EnumThreadWindows
// for each thread that has one), reads their class names, user data and procedure words, and
// then, as asked:
//   window_attacker PID forge [POINTER...]   posts and sends every private message of the
//       library to every window, with every value it read (and the pointers given, a leak from
//       elsewhere) as wParam and lParam, and posts the release messages for a sweep of values
//       around each of them;
//   window_attacker PID close                posts and sends WM_CLOSE, SC_CLOSE and
//       WM_ENDSESSION to every window.
// Prints what it found and did. Exit codes: 0 done, 1 bad arguments, 2 no window of the
// library found in the process (an attack on nothing proves nothing).
#include "win32/PrivateMessages.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

struct Found {
    DWORD process;
    std::set<DWORD> threads;
    std::set<HWND> windows;
};

bool IsLibraryWindow(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return std::strncmp(name, "VexlorProc", 10) == 0;
}

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param) {
    Found& found = *reinterpret_cast<Found*>(param);
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(window, &process);
    if (process == found.process) {
        found.threads.insert(thread);
        if (IsLibraryWindow(window))
            found.windows.insert(window);
    }
    return TRUE;
}

BOOL CALLBACK CollectOfThread(HWND window, LPARAM param) {
    if (IsLibraryWindow(window))
        reinterpret_cast<Found*>(param)->windows.insert(window);
    return TRUE;
}

// Sends without waiting long: a host that does not pump must not hold the attacker up.
void Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, 100, &result);
}

void Forge(const std::set<HWND>& windows, const std::set<ULONG_PTR>& values) {
    const UINT messages[] = {WM_RELEASE_SERVER_OBJECT, WM_RELEASE_CLIENT_OBJECT,
                             WM_PIPE_CONNECT_DONE, WM_PIPE_DATA, WM_PIPE_BROKEN};
    std::set<ULONG_PTR> params = values;
    params.insert({0, 1, 0x20, 0x10000});
    long posts = 0, refused = 0;
    for (HWND window : windows)
        for (UINT message : messages)
            for (ULONG_PTR wParam : params)
                for (ULONG_PTR lParam : params) {
                    if (PostMessageA(window, message, wParam, lParam))
                        ++posts;
                    else
                        ++refused;
                    Send(window, message, wParam, lParam);
                }
    // The timer that carries an end: with no procedure, which the host's dispatch would call.
    for (HWND window : windows)
        for (ULONG_PTR wParam : params)
            posts += PostMessageA(window, WM_TIMER, wParam, 0) ? 1 : 0;
    // Pointers to objects lie near the values read: the releases for everything around them,
    // to the windows that take releases.
    constexpr ULONG_PTR kSweep = 4 * 1024;
    constexpr ULONG_PTR kStep = sizeof(void*);
    for (HWND window : windows) {
        char name[64] = {};
        GetClassNameA(window, name, sizeof name);
        if (std::strcmp(name, "VexlorProcMsgHelper") != 0)
            continue;
        for (ULONG_PTR value : values) {
            if (value < kSweep)
                continue;
            for (ULONG_PTR p = value - kSweep; p <= value + kSweep; p += kStep)
                for (UINT message : {WM_RELEASE_SERVER_OBJECT, WM_RELEASE_CLIENT_OBJECT}) {
                    if (PostMessageA(window, message, p, 0))
                        ++posts;
                    else
                        ++refused;
                }
        }
    }
    std::printf("forge: %ld posts made, %ld refused\n", posts, refused);
}

void Close(const std::set<HWND>& windows) {
    for (HWND window : windows) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        PostMessageA(window, WM_ENDSESSION, TRUE, 0);
        Send(window, WM_CLOSE, 0, 0);
        Send(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    std::printf("close: %zu windows\n", windows.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 1;
    Found found;
    found.process = DWORD(std::strtoul(argv[1], nullptr, 10));
    EnumWindows(&CollectTopLevel, reinterpret_cast<LPARAM>(&found));
    for (DWORD thread : found.threads)
        EnumThreadWindows(thread, &CollectOfThread, reinterpret_cast<LPARAM>(&found));
    if (found.windows.empty())
        return 2;
    std::set<ULONG_PTR> values;
    for (HWND window : found.windows) {
        char name[64] = {};
        GetClassNameA(window, name, sizeof name);
        const LONG_PTR userData = GetWindowLongPtrA(window, GWLP_USERDATA);
        std::printf("window %p class %s user data %p\n", static_cast<void*>(window), name,
                    reinterpret_cast<void*>(userData));
        values.insert(ULONG_PTR(userData));
        values.insert(ULONG_PTR(GetWindowLongPtrA(window, GWLP_WNDPROC)));
        values.insert(reinterpret_cast<ULONG_PTR>(window));
    }
    if (std::strcmp(argv[2], "forge") == 0) {
        for (int i = 3; i < argc; ++i)
            values.insert(ULONG_PTR(std::strtoull(argv[i], nullptr, 16)));
        Forge(found.windows, values);
    } else if (std::strcmp(argv[2], "close") == 0) {
        Close(found.windows);
    } else {
        return 1;
    }
    return 0;
}
