#pragma once
#include <cstddef>

// Size of a window class name buffer; a name holds at most kWndClassNameSize - 1 characters.
constexpr size_t kWndClassNameSize = 40;

// Formats a numbered window class name, such as "VexlorProcPipeServer%d", into buffer
// (kWndClassNameSize bytes), cut to fit.
void FormatWndClassName(char* buffer, const char* format, ...);
