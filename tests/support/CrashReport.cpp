/*
 * Installs a process-wide filter for unhandled exceptions. On a crash, ReportCrash has ModuleOf
 * turn the address into a module name and offset, formats one line in stack buffers, writes it to
 * standard error and ends the process with the exception code.
 */
#include "CrashReport.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// The file name of the module that holds address, and the offset into it; "?" and the address
// itself when no module does.
const char* ModuleOf(const void* address, char (&path)[MAX_PATH], DWORD_PTR* offset) {
    HMODULE module = nullptr;
    const DWORD flags =
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    *offset = reinterpret_cast<DWORD_PTR>(address);
    // The base is subtracted only after both calls succeed, so a failure leaves the full address
    // in offset. A module at 0x10000000 and an address of 0x10001234 give 0x1234.
    if (!GetModuleHandleExA(flags, static_cast<LPCSTR>(address), &module) ||
        GetModuleFileNameA(module, path, MAX_PATH) == 0)
        return "?";
    *offset -= reinterpret_cast<DWORD_PTR>(module);
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD& record = *info->ExceptionRecord;
    char path[MAX_PATH] = {};
    DWORD_PTR offset = 0;
    const char* module = ModuleOf(record.ExceptionAddress, path, &offset);
    char access[64] = "";
    // For an access violation, the first parameter tells the kind of access and the second the
    // address touched; other exceptions leave this text empty.
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2)
        std::snprintf(access, sizeof access, ", %s 0x%p",
                      record.ExceptionInformation[0] == 0 ? "reading" : "writing",
                      reinterpret_cast<void*>(record.ExceptionInformation[1]));
    char line[MAX_PATH + 160];
    const int length = std::snprintf(
        line, sizeof line, "unhandled exception 0x%08lX at 0x%p in %s+0x%lX%s (thread %lu)\n",
        static_cast<unsigned long>(record.ExceptionCode), record.ExceptionAddress, module,
        static_cast<unsigned long>(offset), access,
        static_cast<unsigned long>(GetCurrentThreadId()));
    // Straight to the handle, in one write: the C runtime's streams may be what broke.
    DWORD written = 0;
    if (length > 0)
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, DWORD(length), &written, nullptr);
    // Ending the process here runs no exit handlers or destructors, which might fail again in a
    // damaged process.
    TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void CrashReport::Install() {
    SetUnhandledExceptionFilter(&ReportCrash);
}
