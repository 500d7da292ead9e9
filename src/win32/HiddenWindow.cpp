#include "win32/HiddenWindow.h"

#include <cstring>

bool HiddenWindow::Create(const char* className, WNDPROC proc, void* owner, Earlier earlier) {
    Destroy();
    std::strncpy(className_, className, sizeof className_ - 1);
    className_[sizeof className_ - 1] = '\0';
    if (earlier == Earlier::kUnregister)
        UnregisterClassA(className_, nullptr);
    WNDCLASSA cls{};
    cls.lpfnWndProc = proc;
    cls.lpszClassName = className_;
    const bool registered = RegisterClassA(&cls) != 0;
    window_ = CreateWindowExA(0, className_, className_, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    if (!window_)
        return false;
    // The class can outlive an earlier load that was unloaded from another thread; its procedure
    // is DefWindowProcA then, so this window gets the real one of its own.
    if (!registered)
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return true;
}

bool HiddenWindow::CreateNumbered(const char* format, int32_t* counter, WNDPROC proc, void* owner,
                                  Earlier earlier) {
    char name[kWndClassNameSize];
    FormatWndClassName(name, format, ++*counter);
    return Create(name, proc, owner, earlier);
}

void HiddenWindow::Destroy() {
    if (Exists()) {
        if (GetWindowThreadProcessId(window_, nullptr) == GetCurrentThreadId()) {
            DestroyWindow(window_);
            UnregisterClassA(className_, nullptr);
        } else {
            const LONG_PTR defaultProc = reinterpret_cast<LONG_PTR>(&DefWindowProcA);
            SetWindowLongPtrA(window_, GWLP_WNDPROC, defaultProc);
            SetClassLongPtrA(window_, GCLP_WNDPROC, defaultProc);
            PostMessageA(window_, WM_CLOSE, 0, 0);
        }
    }
    window_ = nullptr;
}
