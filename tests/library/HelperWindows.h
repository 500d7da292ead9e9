#pragma once
// FindWindowA would also see the helper windows of other test processes running at the same
// time: count only this process's own.
#include <windows.h>

#include <cstring>

struct WindowCount {
    const char* name;
    bool prefix; // every class whose name begins with name
    int count;
};

inline BOOL CALLBACK CountWindow(HWND window, LPARAM param) {
    WindowCount& counted = *reinterpret_cast<WindowCount*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    const bool match = counted.prefix
                           ? std::strncmp(name, counted.name, std::strlen(counted.name)) == 0
                           : std::strcmp(name, counted.name) == 0;
    if (process == GetCurrentProcessId() && match)
        ++counted.count;
    return TRUE;
}

inline int WindowsOfThisProcess(const char* name, bool prefix) {
    WindowCount counted{name, prefix, 0};
    EnumWindows(&CountWindow, reinterpret_cast<LPARAM>(&counted));
    return counted.count;
}

inline int HelperWindowsOfThisProcess() {
    return WindowsOfThisProcess("VexlorProcMsgHelper", false);
}

// Every window of the library in this process: the helper, server and delivery windows.
inline int LibraryWindowsOfThisProcess() {
    return WindowsOfThisProcess("VexlorProc", true);
}
