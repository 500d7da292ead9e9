#pragma once
#include "win32/FormatWndClassName.h"

#include <windows.h>

#include <cstdint>

// One of the library's hidden windows with a class of its own: registers the class, creates the
// window on the calling thread with its owner in the user data, and on Destroy destroys both.
// Every message goes to the class's window procedure, which hands it to the owner.
class HiddenWindow {
  public:
    // Whether a class of the same name, left over from an earlier window, is unregistered first.
    enum class Earlier { kKeep, kUnregister };

    HiddenWindow() = default;
    ~HiddenWindow() { Destroy(); }
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    // A window of class className (also its title); false when it could not be made. When the
    // class already exists, the window still gets proc.
    bool Create(const char* className, WNDPROC proc, void* owner, Earlier earlier);
    // The same with a class name formatted from a numbered format ("...%d") and ++*counter:
    // every window gets a class nobody used before.
    bool CreateNumbered(const char* format, int32_t* counter, WNDPROC proc, void* owner,
                        Earlier earlier);

    HWND Get() const { return window_; }
    bool Exists() const { return window_ && IsWindow(window_); }
    // The owner given to Create, for the window procedure.
    static void* OwnerOf(HWND window) {
        return reinterpret_cast<void*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    }

    // Takes the messages first..last still queued for the window and hands each to drop:
    // nothing queued may outlive the window, since a later window could get its handle.
    template <class Drop> void DropQueued(UINT first, UINT last, Drop drop) {
        if (!Exists())
            return;
        MSG msg;
        while (PeekMessageA(&msg, window_, first, last, PM_REMOVE))
            drop(msg);
    }

    // Destroys the window and unregisters its class: a process that kept every numbered class
    // would run out of class atoms (some 16000) and make no more windows. A window of another
    // thread cannot be destroyed from here: it is made harmless and closed by its own thread.
    void Destroy();

  private:
    HWND window_ = nullptr;
    char className_[kWndClassNameSize] = {};
};
