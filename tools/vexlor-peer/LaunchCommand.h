// Starts the program a launcher would start, with the pipe's short name in its command line.
#pragma once
#include <string>

// Starts the command line (program found as CreateProcessA finds it, sharing this console,
// inheriting no handle) and lets it run. Returns 0, or the Windows error code.
unsigned long LaunchCommand(const std::string& commandLine);
