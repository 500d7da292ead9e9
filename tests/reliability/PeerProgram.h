#pragma once
#include <windows.h>

#include <string>
#include <vector>

// A program of the test's own folder run as a peer, hostile_peer unless named: started with its
// arguments, waited for with a bound, and killed if it still runs when the test lets go of it.
class PeerProgram {
  public:
    PeerProgram(const char* program, const std::vector<std::string>& args);
    explicit PeerProgram(const std::vector<std::string>& args)
        : PeerProgram("hostile_peer", args) {}
    ~PeerProgram();
    PeerProgram(const PeerProgram&) = delete;
    PeerProgram& operator=(const PeerProgram&) = delete;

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
