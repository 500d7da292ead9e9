#pragma once
// FindWindowA would also see the helper windows of other test processes running at the same
// time: count only this process's own.
#include <windows.h>

#include <cstring>

inline BOOL CALLBACK CountHelperWindow(HWND window, LPARAM count) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (process == GetCurrentProcessId() && std::strcmp(name, "VexlorProcMsgHelper") == 0)
        ++*reinterpret_cast<int*>(count);
    return TRUE;
}

inline int HelperWindowsOfThisProcess() {
    int count = 0;
    EnumWindows(&CountHelperWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

// Every window of the library in this process: the helper, server and delivery windows.
inline BOOL CALLBACK CountLibraryWindow(HWND window, LPARAM count) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (process == GetCurrentProcessId() && std::strncmp(name, "VexlorProc", 10) == 0)
        ++*reinterpret_cast<int*>(count);
    return TRUE;
}

inline int LibraryWindowsOfThisProcess() {
    int count = 0;
    EnumWindows(&CountLibraryWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}
