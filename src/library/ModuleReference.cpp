#include "library/ModuleReference.h"

#include "win32/UniqueEvent.h"
#include "win32/UniqueHandle.h"

#include <atomic>

namespace {

bool ThisModule(DWORD flags, HMODULE* module) {
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | flags,
                              reinterpret_cast<LPCSTR>(&HoldThisModule), module) != FALSE;
}

// The thread that drops a reference handed over, and the event that tells the host thread that
// the drop has begun the unload.
std::atomic<DWORD> dropThread{0};
UniqueEvent unloading;

DWORD WINAPI DropThreadProc(void* module) {
    FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
}

} // namespace

bool HoldThisModule() {
    HMODULE module = nullptr;
    return ThisModule(0, &module);
}

void ReleaseThisModule() {
    HMODULE module = nullptr;
    if (ThisModule(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, &module))
        FreeLibrary(module);
}

void ReleaseThisModuleAfterReturn() {
    HMODULE module = nullptr;
    if (!ThisModule(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, &module))
        return;
    if (!unloading.Valid())
        unloading = UniqueEvent::Manual();
    if (!unloading.Valid())
        return;
    unloading.Reset();
    DWORD id = 0;
    const UniqueHandle thread(
        CreateThread(nullptr, 0, &DropThreadProc, module, CREATE_SUSPENDED, &id));
    if (!thread.Valid())
        return;
    dropThread = id;
    ResumeThread(thread.Get());
    const HANDLE waits[2] = {thread.Get(), unloading.Get()};
    // Ended without unloading: its id may be given to another thread later.
    if (WaitForMultipleObjects(2, waits, FALSE, kDropWaitMs) == WAIT_OBJECT_0)
        dropThread = 0;
}

void UnloadWaitsForHost(HWND hostWindow) {
    if (dropThread.load() != GetCurrentThreadId())
        return;
    unloading.Set();
    // Processed only when the host thread next pumps, once it has returned from the window
    // procedure that handed the reference over.
    DWORD_PTR result = 0;
    SendMessageTimeoutA(hostWindow, WM_NULL, 0, 0, SMTO_NORMAL, kUnloadBoundMs, &result);
}
