#pragma once
#include <windows.h>

#include <cstdint>

// The process at the other end of a connected pipe, as the system records it; 0 when it cannot
// tell (no pipe, not connected).
uint32_t PipeClientProcessId(HANDLE serverEnd);
uint32_t PipeServerProcessId(HANDLE clientEnd);
