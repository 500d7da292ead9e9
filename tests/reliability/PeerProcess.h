#pragma once
#include <windows.h>

#include <string>
#include <vector>

// A hostile_peer process run by a test: started with its steps, waited for with a bound, and
// killed if it is still running when the test lets go of it.
class PeerProcess {
public:
    // Starts the program of this name, from the test's own folder, with these arguments.
    PeerProcess(const char* program, const std::vector<std::string>& args);
    explicit PeerProcess(const std::vector<std::string>& args) : PeerProcess("hostile_peer", args) {}
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool Started() const { return process_ != nullptr; }
    // The exit code, or -1 when the process has not ended within ms.
    int Wait(DWORD ms);
    // TerminateProcess: the peer dies wherever it stands.
    void Kill();

private:
    HANDLE process_ = nullptr;
};

// A named manual-reset event that a peer signals or waits on; unique in this process.
class NamedEvent {
public:
    NamedEvent();
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    const std::string& Name() const { return name_; }
    bool Wait(DWORD ms) { return WaitForSingleObject(event_, ms) == WAIT_OBJECT_0; }
    void Signal() { SetEvent(event_); }

private:
    std::string name_;
    HANDLE event_ = nullptr;
};
