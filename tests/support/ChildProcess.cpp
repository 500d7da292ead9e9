/*
 * Starts one child process at a time, waits for it with a bound and ends it by force if needed.
 * Both Start overloads and StartSelf lead to Launch, which first kills a process still held and
 * then keeps the new handle in process_. Wait and Kill work on that handle. Failures are kept as
 * text in failure_, built from GetLastError, so they must be recorded before another system call
 * can replace the error.
 */
#include "ChildProcess.h"

#include <string>
#include <vector>

bool ChildProcess::Start(const char* exe, const std::string& commandLine) {
    return Launch(exe, commandLine, nullptr);
}

bool ChildProcess::Start(const char* exe, const std::string& commandLine, const Streams& streams) {
    return Launch(exe, commandLine, &streams);
}

std::string ChildProcess::FailedCall(const char* call) {
    return std::string(call) + " failed, error " + std::to_string(GetLastError());
}

bool ChildProcess::Fail(const char* call) {
    failure_ = FailedCall(call);
    return false;
}

bool ChildProcess::Launch(const char* exe, const std::string& commandLine, const Streams* streams) {
    // Kill comes before Reset, because dropping the handle first would leave a running child that
    // nothing could end.
    Kill();
    process_.Reset();
    failure_.clear();
    // CreateProcessA takes a non-const, null-terminated buffer, so the command line is copied into
    // one.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof startup;
    DWORD flags = 0;
    // Inheriting is all or nothing unless a list names the handles: the list keeps every other
    // inheritable handle of this process (another test's pipe end, say) out of the child.
    HANDLE inherited[3] = {};
    std::vector<char> attributes;
    if (streams) {
        inherited[0] = streams->input;
        inherited[1] = streams->output;
        inherited[2] = streams->error;
        SIZE_T size = 0;
        // This first call is expected to fail: with no list given, it only reports the bytes
        // needed for one attribute.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributes.resize(size);
        startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
        if (!InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size))
            return Fail("InitializeProcThreadAttributeList");
        const bool listed =
            UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                      inherited, sizeof inherited, nullptr, nullptr);
        // The failure is recorded before the list is deleted, so that cleanup cannot change the
        // error code.
        if (!listed) {
            Fail("UpdateProcThreadAttribute");
            DeleteProcThreadAttributeList(startup.lpAttributeList);
            return false;
        }
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = streams->input;
        startup.StartupInfo.hStdOutput = streams->output;
        startup.StartupInfo.hStdError = streams->error;
        flags = EXTENDED_STARTUPINFO_PRESENT;
    }
    // Handles are inherited only when streams were given; without them the flag is false and the
    // extended part of startup is not used.
    PROCESS_INFORMATION info{};
    const bool started = CreateProcessA(exe, line.data(), nullptr, nullptr, streams != nullptr,
                                        flags, nullptr, nullptr, &startup.StartupInfo, &info);
    if (!started)
        Fail("CreateProcessA");
    // The list must outlive CreateProcessA, and is deleted whether or not the start succeeded.
    if (streams)
        DeleteProcThreadAttributeList(startup.lpAttributeList);
    if (!started)
        return false;
    const UniqueHandle thread(info.hThread); // not needed: closed at once
    process_.Reset(info.hProcess);
    return true;
}
std::string ChildProcess::OwnPath() {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut short, so it counts as a failure, like 0.
    return n == 0 || n == MAX_PATH ? std::string() : std::string(path, n);
}

std::string ChildProcess::OwnFolder() {
    const std::string path = OwnPath();
    const size_t slash = path.find_last_of("\\/");
    // Keeps the separator: "C:\t\a.exe" gives "C:\t\", and a path without one gives an empty
    // string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool ChildProcess::StartSelf(const std::string& arguments) {
    const std::string self = OwnPath();
    // The quotes keep a path with spaces together as the first word of the command line.
    return !self.empty() && Start(self.c_str(), "\"" + self + "\" " + arguments);
}

int ChildProcess::Wait(DWORD ms) {
    if (!process_.Valid()) {
        // A failed Start has already left its reason, which is more useful than this general one.
        if (failure_.empty())
            failure_ = "no process was started";
        return -1;
    }
    switch (WaitForSingleObject(process_.Get(), ms)) {
    case WAIT_OBJECT_0:
        break;
    case WAIT_TIMEOUT:
        failure_ = "still running after " + std::to_string(ms) + " ms";
        return -1;
    default:
        Fail("WaitForSingleObject");
        return -1;
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(process_.Get(), &code)) {
        Fail("GetExitCodeProcess");
        return -1;
    }
    // A child's own exit code can also convert to -1; the empty failure_ is what tells that from a
    // failed wait.
    failure_.clear();
    return int(code);
}

void ChildProcess::Kill() {
    if (!process_.Valid())
        return;
    // A wait of 0 ms only asks whether the process has ended, in which case its own exit code
    // stands.
    if (WaitForSingleObject(process_.Get(), 0) != WAIT_OBJECT_0) {
        TerminateProcess(process_.Get(), kKilledExitCode);
        // TerminateProcess returns before the process is gone, hence the bounded wait.
        WaitForSingleObject(process_.Get(), kKillWaitMs);
    }
}
