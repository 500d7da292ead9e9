#pragma once
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <string>

// A program started by a test or the benchmark: waited for with a bound, killed if it still runs
// when the object goes, so no run leaves a process behind. It inherits no handle: a peer must
// hold nothing of ours but what it opens itself, and the standard streams it is given.
class ChildProcess {
  public:
    // The exit code of a killed process.
    static constexpr UINT kKilledExitCode = 9;
    // How long Kill waits for a killed process to be gone.
    static constexpr DWORD kKillWaitMs = 10000;

    ChildProcess() = default;
    ~ChildProcess() { Kill(); }
    ChildProcess(ChildProcess&&) = default;
    ChildProcess& operator=(ChildProcess&&) = default;

    // Runs commandLine, whose first word names the program; exe is its path, or null to have the
    // system find the program by that first word. A process still held is killed first.
    bool Start(const char* exe, const std::string& commandLine);
    // Its standard input, output and error, as a script would give them.
    struct Streams {
        HANDLE input, output, error;
    };
    // The same with these three handles, which must be inheritable, as its standard streams;
    // they are the only handles it inherits.
    bool Start(const char* exe, const std::string& commandLine, const Streams& streams);
    // Runs another copy of this program with arguments.
    bool StartSelf(const std::string& arguments);
    // The path of this program and its folder (ending in a separator).
    static std::string OwnPath();
    static std::string OwnFolder();

    bool Started() const { return process_.Valid(); }
    // Its process id; 0 when none was started.
    DWORD Id() const { return process_.Valid() ? GetProcessId(process_.Get()) : 0; }
    // The exit code once the process has ended within ms; -1 when it has not.
    int Wait(DWORD ms);
    // Why the last Start or Wait failed: the call and its error code; empty after a success.
    const std::string& Failure() const { return failure_; }
    // "<call> failed, error <GetLastError()>".
    static std::string FailedCall(const char* call);
    // Ends the process wherever it stands, unless it has ended, and waits until it is gone.
    void Kill();

  private:
    bool Launch(const char* exe, const std::string& commandLine, const Streams* streams);
    // Records call and GetLastError as the failure; false.
    bool Fail(const char* call);

    UniqueHandle process_;
    std::string failure_;
};
