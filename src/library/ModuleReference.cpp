#include "library/ModuleReference.h"

#include <windows.h>

namespace {

bool ThisModule(DWORD flags, HMODULE* module) {
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | flags,
                              reinterpret_cast<LPCSTR>(&HoldThisModule), module) != FALSE;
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
