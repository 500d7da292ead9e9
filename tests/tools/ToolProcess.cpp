#include "ToolProcess.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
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
    bool errorsEnded = false;

    template <class Pred> bool WaitFor(Pred pred, unsigned timeoutMs) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
    }
};

namespace {

using Output = ToolProcess::Output;

void ReadLines(UniqueHandle pipe, std::shared_ptr<Output> out) {
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(pipe.Get(), buffer, sizeof buffer, &count, nullptr) && count > 0) {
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
    std::lock_guard<std::mutex> lock(out->mutex);
    if (!out->partial.empty())
        out->lines.push_back(out->partial);
    out->linesEnded = true;
    out->changed.notify_all();
}

void ReadErrors(UniqueHandle pipe, std::shared_ptr<Output> out) {
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(pipe.Get(), buffer, sizeof buffer, &count, nullptr) && count > 0) {
        std::lock_guard<std::mutex> lock(out->mutex);
        out->errors.append(buffer, count);
    }
    std::lock_guard<std::mutex> lock(out->mutex);
    out->errorsEnded = true;
    out->changed.notify_all();
}

// One anonymous pipe: the child's end inheritable, ours not.
struct StreamPipe {
    UniqueHandle ours, theirs;

    // Empty, or the call that failed and its error.
    std::string Make(bool theyRead) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE read = nullptr, write = nullptr;
        if (!CreatePipe(&read, &write, &inherit, 0))
            return ChildProcess::FailedCall("CreatePipe");
        ours.Reset(theyRead ? write : read);
        theirs.Reset(theyRead ? read : write);
        if (!SetHandleInformation(ours.Get(), HANDLE_FLAG_INHERIT, 0))
            return ChildProcess::FailedCall("SetHandleInformation");
        return std::string();
    }
};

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
    StreamPipe in, out, err;
    pipeFailure_ = in.Make(true);
    if (pipeFailure_.empty())
        pipeFailure_ = out.Make(false);
    if (pipeFailure_.empty())
        pipeFailure_ = err.Make(false);
    if (!pipeFailure_.empty())
        return;
    const std::string exe = ChildProcess::OwnFolder() + program;
    const ChildProcess::Streams streams{in.theirs.Get(), out.theirs.Get(), err.theirs.Get()};
    if (!process_.Start(exe.c_str(), "\"" + exe + "\" " + arguments, streams))
        return;
    // Only the child holds the other ends now, so its exit ends our reads.
    in.theirs.Reset();
    out.theirs.Reset();
    err.theirs.Reset();
    input_ = std::move(in.ours);
    std::thread(ReadLines, std::move(out.ours), output_).detach();
    std::thread(ReadErrors, std::move(err.ours), output_).detach();
}

std::string ToolProcess::Failure() const {
    return pipeFailure_.empty() ? process_.Failure() : pipeFailure_;
}

ToolProcess::~ToolProcess() {
    CloseInput(); // the process is killed, if it still runs, as process_ goes
}

void ToolProcess::Write(const std::string& text) {
    DWORD written = 0;
    if (input_.Valid())
        WriteFile(input_.Get(), text.data(), DWORD(text.size()), &written, nullptr);
}

void ToolProcess::CloseInput() {
    input_.Reset();
}

void ToolProcess::Kill() {
    process_.Kill();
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
    const int code = process_.Wait(timeoutMs);
    if (code < 0)
        return code;
    // The last lines and errors may still be in the pipes. A child the program started may hold
    // them after the program ended: then what arrived by now has to do.
    output_->WaitFor([this] { return output_->linesEnded && output_->errorsEnded; }, 2000);
    return code;
}

std::vector<std::string> ToolProcess::Lines() const {
    std::lock_guard<std::mutex> lock(output_->mutex);
    return output_->lines;
}

std::string ToolProcess::Errors() const {
    std::lock_guard<std::mutex> lock(output_->mutex);
    return output_->errors;
}
