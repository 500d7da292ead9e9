#include "ChildProcess.h"

#include <vector>

bool ChildProcess::Start(const char* exe, const std::string& commandLine) {
    Kill();
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(exe, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return false;
    const UniqueHandle thread(info.hThread); // not needed: closed at once
    process_.Reset(info.hProcess);
    return true;
}

std::string ChildProcess::OwnPath() {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return n == 0 || n == MAX_PATH ? std::string() : std::string(path, n);
}

std::string ChildProcess::OwnFolder() {
    const std::string path = OwnPath();
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool ChildProcess::StartSelf(const std::string& arguments) {
    const std::string self = OwnPath();
    return !self.empty() && Start(self.c_str(), "\"" + self + "\" " + arguments);
}

int ChildProcess::Wait(DWORD ms) {
    if (!process_.Valid() || WaitForSingleObject(process_.Get(), ms) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    return GetExitCodeProcess(process_.Get(), &code) ? int(code) : -1;
}

void ChildProcess::Kill() {
    if (!process_.Valid())
        return;
    if (WaitForSingleObject(process_.Get(), 0) != WAIT_OBJECT_0) {
        TerminateProcess(process_.Get(), kKilledExitCode);
        WaitForSingleObject(process_.Get(), kKillWaitMs);
    }
}
