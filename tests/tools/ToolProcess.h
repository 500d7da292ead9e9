#pragma once
#include "ChildProcess.h"
#include "win32/UniqueHandle.h"

#include <memory>
#include <string>
#include <vector>

// A program of this build's bin folder run with its standard input, output and error on
// pipes, as a script runs it: the test writes input and reads output lines while it runs.
// Ended by force if it still runs when the object goes.
class ToolProcess {
  public:
    // Starts "<bin>/program arguments".
    ToolProcess(const std::string& program, const std::string& arguments);
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    bool Started() const { return process_.Started(); }
    // Why it did not start, or why the last WaitExit gave -1: the call that failed and its error.
    std::string Failure() const;

    void Write(const std::string& text);
    void CloseInput();
    void Kill();

    // Waits until an output line equal to line has arrived.
    bool WaitLine(const std::string& line, unsigned timeoutMs);
    // Waits for an output line that starts with prefix; returns it, or "" after timeoutMs.
    std::string WaitLineStarting(const std::string& prefix, unsigned timeoutMs);
    // The exit code once the program ended within timeoutMs and its output was read; -1 when
    // it did not end.
    int WaitExit(unsigned timeoutMs);

    std::vector<std::string> Lines() const;
    std::string Errors() const;

    struct Output;

  private:
    ChildProcess process_;
    std::string pipeFailure_;
    UniqueHandle input_;
    std::shared_ptr<Output> output_;
};
