// Both demo hosts write to one console: each line leaves in one piece, so lines interleave
// but characters do not.
#pragma once
#include <cstdarg>
#include <cstdio>

inline void PrintLine(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
