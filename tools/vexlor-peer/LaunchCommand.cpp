/*
 * Starts the command line as a new process and returns without waiting for it to end.
 */
#include "LaunchCommand.h"

#include <windows.h>

#include <vector>

unsigned long LaunchCommand(const std::string& commandLine) {
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return GetLastError();
    // Closing both handles leaves the process running; keeping them would leak them.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
