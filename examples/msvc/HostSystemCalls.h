/* The few system calls the hosts without a runtime make, declared here for C and C++: an
 * MSVC-mode build has no SDK headers. */
#ifndef VEXLOR_HOST_SYSTEM_CALLS_H
#define VEXLOR_HOST_SYSTEM_CALLS_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Has the fields of the Windows MSG in the same order and widths, because PeekMessageA fills it
   and DispatchMessageA reads it back. The spare words leave room past the documented fields. */
typedef struct HostMsg {
    void* window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    uint32_t time;
    int32_t x;
    int32_t y;
    uint32_t spare[2];
} HostMsg;

__declspec(dllimport) void* __stdcall GetStdHandle(uint32_t which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, uint32_t length,
                                              uint32_t* written, void* overlapped);
__declspec(dllimport) void* __stdcall CreateFileA(const char* name, uint32_t access, uint32_t share,
                                                  void* security, uint32_t disposition,
                                                  uint32_t flags, void* templateFile);
__declspec(dllimport) int __stdcall CloseHandle(void* handle);
/* The count wraps after about 49.7 days. An unsigned difference survives that: from 0xFFFFFFF0 to
   0x10 is 0x20, or 32 ms. */
__declspec(dllimport) uint32_t __stdcall GetTickCount(void);
__declspec(dllimport) uint32_t __stdcall GetCurrentProcessId(void);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(uint32_t code);
/* Returns 0 once no message is waiting, which is what ends a draining loop. */
__declspec(dllimport) int __stdcall PeekMessageA(HostMsg* msg, void* window, uint32_t first,
                                                 uint32_t last, uint32_t remove);
__declspec(dllimport) intptr_t __stdcall DispatchMessageA(const HostMsg* msg);
/* With a count of 0 it waits for input or the timeout alone. Messages an earlier peek already saw
   do not wake it, so drain the queue before waiting. */
__declspec(dllimport) uint32_t
    __stdcall MsgWaitForMultipleObjects(uint32_t count, void* const* handles, int waitAll,
                                        uint32_t ms, uint32_t wakeMask);

#define HOST_STD_OUTPUT ((uint32_t)-11)
#define HOST_PEEK_REMOVE 1u
#define HOST_WAKE_ALL_INPUT 0x04FFu

#ifdef __cplusplus
}
#endif
#endif
