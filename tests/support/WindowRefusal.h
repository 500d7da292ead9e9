#pragma once
#include <windows.h>

#include <string>

// While it lives, the calling thread cannot create a window whose class name begins with
// prefix: a hook cancels the creation, as a desktop out of window resources would refuse it.
// One refusal at a time.
class WindowRefusal {
  public:
    explicit WindowRefusal(const char* prefix);
    ~WindowRefusal();
    WindowRefusal(const WindowRefusal&) = delete;
    WindowRefusal& operator=(const WindowRefusal&) = delete;

    bool Active() const { return hook_ != nullptr; }
    // How many creations were refused.
    int Refused() const;

  private:
    HHOOK hook_ = nullptr;
};
