#include "win32/HiddenWindow.h"
#include "win32/SlimLock.h"

#include <cstring>
#include <exception>
#include <map>
#include <new>

namespace {

struct Entry {
    const HiddenWindow* window;
    WNDPROC proc;
    void* owner;
};

// The library's live windows. Windows of several threads may come and go at once (a test's or a
// benchmark's own threads), so the table has a lock; each lookup holds it only for the search.
// Made on first use in static storage and never destroyed (no function-local static: its
// runtime support would outlive an unloaded DLL); it is empty when the module goes.
using WindowTable = std::map<HWND, Entry>;
SlimLock tableLock;
alignas(WindowTable) unsigned char tableStorage[sizeof(WindowTable)];
WindowTable* table = nullptr;

bool Find(HWND window, Entry* found) {
    const SlimLock::Shared hold(tableLock);
    if (!table)
        return false;
    const auto it = table->find(window);
    if (it == table->end())
        return false;
    *found = it->second;
    return true;
}

bool Insert(HWND window, const Entry& entry) {
    const SlimLock::Exclusive hold(tableLock);
    try {
        if (!table)
            table = new (tableStorage) WindowTable();
        (*table)[window] = entry;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void Erase(HWND window, const HiddenWindow* owner) {
    const SlimLock::Exclusive hold(tableLock);
    if (!table)
        return;
    const auto it = table->find(window);
    if (it != table->end() && it->second.window == owner)
        table->erase(it);
}

// Default processing that would end the window: closing it, and what leads to closing it.
bool Destroys(UINT message, WPARAM wParam) {
    return message == WM_CLOSE || message == WM_ENDSESSION ||
           (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE);
}

} // namespace

LRESULT CALLBACK HiddenWindow::GuardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Entry entry{};
    // Before the window is in the table (its creation) and after it has left it (its
    // destruction), only the default processing.
    if (!Find(window, &entry))
        return DefWindowProcA(window, message, wParam, lParam);
    if (Destroys(message, wParam))
        return 0;
    if (InSendMessage())
        return DefWindowProcA(window, message, wParam, lParam);
    return entry.proc(window, message, wParam, lParam);
}

bool HiddenWindow::Create(const char* className, WNDPROC proc, void* owner, Earlier earlier) {
    Destroy();
    std::strncpy(className_, className, sizeof className_ - 1);
    className_[sizeof className_ - 1] = '\0';
    if (earlier == Earlier::kUnregister)
        UnregisterClassA(className_, nullptr);
    WNDCLASSA cls{};
    cls.lpfnWndProc = &GuardProc;
    cls.lpszClassName = className_;
    const bool registered = RegisterClassA(&cls) != 0;
    window_ = CreateWindowExA(0, className_, className_, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    if (!window_) {
        // Every numbered class is an atom of the process: one kept per failure would run out.
        if (registered)
            UnregisterClassA(className_, nullptr);
        return false;
    }
    // The class can outlive an earlier load that was unloaded from another thread; its procedure
    // is DefWindowProcA then, so this window gets the real one of its own.
    if (!registered)
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GuardProc));
    if (!Insert(window_, Entry{this, proc, owner})) {
        DestroyWindow(window_);
        UnregisterClassA(className_, nullptr);
        window_ = nullptr;
        return false;
    }
    return true;
}

bool HiddenWindow::CreateNumbered(const char* format, int32_t* counter, WNDPROC proc, void* owner,
                                  Earlier earlier) {
    char name[kWndClassNameSize];
    FormatWndClassName(name, format, ++*counter);
    return Create(name, proc, owner, earlier);
}

bool HiddenWindow::Exists() const {
    Entry entry{};
    return window_ && IsWindow(window_) && Find(window_, &entry) && entry.window == this;
}

void* HiddenWindow::OwnerOf(HWND window) {
    Entry entry{};
    return Find(window, &entry) ? entry.owner : nullptr;
}

void HiddenWindow::Destroy() {
    if (Exists()) {
        // Out of the table first: the messages of the destruction get the default processing.
        Erase(window_, this);
        if (GetWindowThreadProcessId(window_, nullptr) == GetCurrentThreadId()) {
            DestroyWindow(window_);
            UnregisterClassA(className_, nullptr);
        } else {
            const LONG_PTR defaultProc = reinterpret_cast<LONG_PTR>(&DefWindowProcA);
            SetWindowLongPtrA(window_, GWLP_WNDPROC, defaultProc);
            SetClassLongPtrA(window_, GCLP_WNDPROC, defaultProc);
            PostMessageA(window_, WM_CLOSE, 0, 0);
        }
    } else if (window_) {
        Erase(window_, this);
    }
    window_ = nullptr;
}
