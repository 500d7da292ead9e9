#include "PeerProgram.h"

#include <cstdio>

namespace {

std::string OwnFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    const size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

} // namespace

PeerProgram::PeerProgram(const char* program, const std::vector<std::string>& args) {
    const std::string exe = OwnFolder() + program + ".exe";
    std::string line = "\"" + exe + "\"";
    for (const std::string& a : args)
        line += " \"" + a + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back('\0');
    // No handle inheritance: the peer must hold nothing of the host's but the pipe it opens.
    if (CreateProcessA(exe.c_str(), buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                       &pi)) {
        CloseHandle(pi.hThread);
        process_ = pi.hProcess;
    }
}

PeerProgram::~PeerProgram() {
    if (process_) {
        if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0)
            Kill();
        CloseHandle(process_);
        process_ = nullptr;
    }
}

int PeerProgram::Wait(DWORD ms) {
    if (!process_ || WaitForSingleObject(process_, ms) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return int(code);
}

void PeerProgram::Kill() {
    if (process_) {
        TerminateProcess(process_, 9);
        WaitForSingleObject(process_, 10000);
    }
}

NamedEvent::NamedEvent() {
    static LONG serial = 0;
    char name[64];
    std::snprintf(name, sizeof name, "Local\\vexlor_reliability_%lu_%ld", GetCurrentProcessId(),
                  InterlockedIncrement(&serial));
    name_ = name;
    event_ = CreateEventA(nullptr, TRUE, FALSE, name);
}

NamedEvent::~NamedEvent() {
    if (event_) {
        CloseHandle(event_);
        event_ = nullptr;
    }
}
