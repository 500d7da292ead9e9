#pragma once
#include "win32/FormatWndClassName.h"

#include <windows.h>

#include <cstdint>

// One of the library's hidden windows with a class of its own: registers the class, creates the
// window on the calling thread, and on Destroy destroys both.
//
// Any process of the desktop can find these windows, read what they hold and post or send them
// anything. So the window holds nothing that names its owner (the owner is kept in a table of this
// process, found by the window handle), and the class's procedure stands in front of the one given
// to Create: it refuses the messages whose default processing would destroy the window (WM_CLOSE,
// SC_CLOSE, WM_ENDSESSION), from anybody, the host's own thread included, and hands on to the
// given procedure only what arrives through this thread's own queue or its own calls. What another
// thread sends goes to DefWindowProcA alone: the library only posts to its windows.
class HiddenWindow {
  public:
    // Whether a class of the same name, left over from an earlier window, is unregistered first.
    enum class Earlier { kKeep, kUnregister };

    HiddenWindow() = default;
    ~HiddenWindow() { Destroy(); }
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    // A window of class className (also its title) whose messages go to proc; false when it
    // could not be made.
    bool Create(const char* className, WNDPROC proc, void* owner, Earlier earlier);
    // The same with a class name formatted from a numbered format ("...%d") and ++*counter:
    // every window gets a class nobody used before.
    bool CreateNumbered(const char* format, int32_t* counter, WNDPROC proc, void* owner,
                        Earlier earlier);

    HWND Get() const { return window_; }
    // The window still exists and is this one's: a handle value can be reused by a later window.
    bool Exists() const;
    // The owner given to Create, for the window procedure; null for any other window.
    static void* OwnerOf(HWND window);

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
    static LRESULT CALLBACK GuardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    char className_[kWndClassNameSize] = {};
};
