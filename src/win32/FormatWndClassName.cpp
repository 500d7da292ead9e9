/*
 * Formats through vsnprintf, which ends even a cut name with a zero.
 */
#include "win32/FormatWndClassName.h"

#include <cstdarg>
#include <cstdio>

void FormatWndClassName(char* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, kWndClassNameSize, format, args);
    va_end(args);
}
