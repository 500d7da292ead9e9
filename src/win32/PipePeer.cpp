/*
 * Each query hands on the pid only when its call succeeds, so a failed call gives 0.
 */
#include "win32/PipePeer.h"

uint32_t PipeClientProcessId(HANDLE serverEnd) {
    ULONG pid = 0;
    return GetNamedPipeClientProcessId(serverEnd, &pid) ? uint32_t(pid) : 0;
}

uint32_t PipeServerProcessId(HANDLE clientEnd) {
    ULONG pid = 0;
    return GetNamedPipeServerProcessId(clientEnd, &pid) ? uint32_t(pid) : 0;
}
