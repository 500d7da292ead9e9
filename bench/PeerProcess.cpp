/*
 * Starts this same executable with other arguments and holds its process handle until the
 * destructor, which ends a peer that is still running.
 */
#include "PeerProcess.h"

#include <vector>

PeerProcess::~PeerProcess() {
    if (process_) {
        if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT)
            TerminateProcess(process_, 1);
        CloseHandle(process_);
        process_ = nullptr;
    }
}

bool PeerProcess::Start(const std::string& arguments) {
    char exe[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // A result of MAX_PATH means the path was cut.
    if (n == 0 || n == MAX_PATH)
        return false;
    std::string line = std::string("\"") + exe + "\" " + arguments;
    // CreateProcessA takes the command line as a writable buffer, hence the copy with its own
    // terminator.
    std::vector<char> mutableLine(line.begin(), line.end());
    mutableLine.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(exe, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return false;
    // Only the process handle is kept; while it is open, the exit code can be read even after the
    // peer has ended.
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    return true;
}

int PeerProcess::Wait(uint32_t timeoutMs) {
    if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    return GetExitCodeProcess(process_, &code) ? int(code) : -1;
}
