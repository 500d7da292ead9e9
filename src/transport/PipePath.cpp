/*
 * Joins prefix and name; even a cut path ends in a zero.
 */
#include "transport/PipePath.h"

#include <cstdio>

void FormatPipePath(char* path, size_t pathSize, const char* shortName) {
    std::snprintf(path, pathSize, "%s%s", kPipePathPrefix, shortName);
}
