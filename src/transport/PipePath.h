#pragma once
#include <cstddef>

// Every channel pipe lives under this prefix; the short name that the host hands on follows it.
constexpr char kPipePathPrefix[] = "\\\\.\\PIPE\\VEXLOR";
// Room for a full pipe path: the prefix and any short name the library makes fit easily.
constexpr size_t kPipePathSize = 128;

// Writes prefix + shortName into path (pathSize bytes, at least 1), cut to fit.
void FormatPipePath(char* path, size_t pathSize, const char* shortName);
