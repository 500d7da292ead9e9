#pragma once
#include <string>
#include <vector>

// Collects every OutputDebugStringA text of this process, from any thread, while it lives.
// One capture at a time.
class DebugTextCapture {
  public:
    DebugTextCapture();
    ~DebugTextCapture();
    DebugTextCapture(const DebugTextCapture&) = delete;
    DebugTextCapture& operator=(const DebugTextCapture&) = delete;

    std::vector<std::string> Texts() const;
    int Count(const std::string& text) const;
    void Clear();

  private:
    void* handler_;
};
