/*
 * Starts this executable again with the peer flag and a name, and holds the process handle until
 * the destructor, which ends a child still running.
 */
#include "PeerProcess.h"

#include <windows.h>

#include <vector>

PeerProcess::PeerProcess(const std::string& name, const std::string& arg) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = "\"" + std::string(self) + "\" --vexlor-peer " + name + " " + arg;
    // CreateProcessA takes a non-const command line, so it gets a writable, null-terminated copy.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &info)) {
        CloseHandle(info.hThread);
        process_ = info.hProcess;
    }
}

PeerProcess::~PeerProcess() {
    if (!process_)
        return;
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
        TerminateProcess(process_, 98);
        // Termination is asynchronous, so this gives the child up to 5 s to be gone.
        WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
}

int PeerProcess::WaitExit(unsigned timeoutMs) {
    // No process, a timeout and a failed wait all give -1.
    if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return int(code);
}
