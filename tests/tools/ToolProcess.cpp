#include "ToolProcess.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// What the reading threads collect. They may outlive the object (a child of the program can
// hold the pipes open), so they share it.
struct ToolProcess::Output {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
    std::string partial;
    std::string errors;
    bool linesEnded = false;

    template <class Pred> bool WaitFor(Pred pred, unsigned timeoutMs) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
    }
};

namespace {

using Output = ToolProcess::Output;

void ReadLines(HANDLE pipe, std::shared_ptr<Output> out) {
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) {
        std::lock_guard<std::mutex> lock(out->mutex);
        for (DWORD i = 0; i < count; ++i) {
            if (buffer[i] == '\n') {
                out->lines.push_back(out->partial);
                out->partial.clear();
            } else {
                out->partial += buffer[i];
            }
        }
        out->changed.notify_all();
    }
    CloseHandle(pipe);
    std::lock_guard<std::mutex> lock(out->mutex);
    if (!out->partial.empty())
        out->lines.push_back(out->partial);
    out->linesEnded = true;
    out->changed.notify_all();
}

void ReadErrors(HANDLE pipe, std::shared_ptr<Output> out) {
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) {
        std::lock_guard<std::mutex> lock(out->mutex);
        out->errors.append(buffer, count);
    }
    CloseHandle(pipe);
}

// A pipe whose child end is inheritable and whose own end is not.
bool MakePipe(HANDLE* ours, HANDLE* theirs, bool theyRead) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0))
        return false;
    *ours = theyRead ? write : read;
    *theirs = theyRead ? read : write;
    SetHandleInformation(*ours, HANDLE_FLAG_INHERIT, 0);
    return true;
}

std::string BinFolder() {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path(self);
    return path.substr(0, path.find_last_of("\\/") + 1);
}

// The first output line that matches, once one has arrived or the output ended.
template <class Match>
std::string WaitFirst(Output& out, Match match, unsigned timeoutMs, bool* found) {
    std::string first;
    out.WaitFor(
        [&] {
            for (const std::string& seen : out.lines)
                if (match(seen)) {
                    first = seen;
                    *found = true;
                    return true;
                }
            return out.linesEnded;
        },
        timeoutMs);
    return first;
}

} // namespace

ToolProcess::ToolProcess(const std::string& program, const std::string& arguments)
    : output_(std::make_shared<Output>()) {
    HANDLE inOurs, inTheirs, outOurs, outTheirs, errOurs, errTheirs;
    if (!MakePipe(&inOurs, &inTheirs, true))
        return;
    if (!MakePipe(&outOurs, &outTheirs, false) || !MakePipe(&errOurs, &errTheirs, false)) {
        CloseHandle(inOurs);
        CloseHandle(inTheirs);
        return;
    }
    std::string command = "\"" + BinFolder() + program + "\" " + arguments;
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inTheirs;
    startup.hStdOutput = outTheirs;
    startup.hStdError = errTheirs;
    PROCESS_INFORMATION info{};
    const std::string folder = BinFolder();
    const bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        folder.c_str(), &startup, &info);
    CloseHandle(inTheirs);
    CloseHandle(outTheirs);
    CloseHandle(errTheirs);
    if (!started) {
        CloseHandle(inOurs);
        CloseHandle(outOurs);
        CloseHandle(errOurs);
        return;
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    input_ = inOurs;
    std::thread(ReadLines, outOurs, output_).detach();
    std::thread(ReadErrors, errOurs, output_).detach();
}

ToolProcess::~ToolProcess() {
    CloseInput();
    if (!process_)
        return;
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0)
        Kill();
    CloseHandle(process_);
}

void ToolProcess::Write(const std::string& text) {
    DWORD written = 0;
    if (input_)
        WriteFile(input_, text.data(), DWORD(text.size()), &written, nullptr);
}

void ToolProcess::CloseInput() {
    if (input_)
        CloseHandle(input_);
    input_ = nullptr;
}

void ToolProcess::Kill() {
    if (!process_)
        return;
    TerminateProcess(process_, 98);
    WaitForSingleObject(process_, 5000);
}

bool ToolProcess::WaitLine(const std::string& line, unsigned timeoutMs) {
    bool found = false;
    WaitFirst(
        *output_, [&](const std::string& seen) { return seen == line; }, timeoutMs, &found);
    return found;
}

std::string ToolProcess::WaitLineStarting(const std::string& prefix, unsigned timeoutMs) {
    bool found = false;
    return WaitFirst(
        *output_,
        [&](const std::string& seen) { return seen.compare(0, prefix.size(), prefix) == 0; },
        timeoutMs, &found);
}

int ToolProcess::WaitExit(unsigned timeoutMs) {
    if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0)
        return -1;
    // The last lines may still be in the pipe. A child the program started may hold the pipe
    // after the program ended: then what arrived by now has to do.
    output_->WaitFor([this] { return output_->linesEnded; }, 2000);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return int(code);
}

std::vector<std::string> ToolProcess::Lines() const {
    std::lock_guard<std::mutex> lock(output_->mutex);
    return output_->lines;
}

std::string ToolProcess::Errors() const {
    std::lock_guard<std::mutex> lock(output_->mutex);
    return output_->errors;
}
