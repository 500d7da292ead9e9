#include "LibraryFrame.h"

#include "ModuleReference.h"

#include <new>

HWND g_hHelperWnd = nullptr;
ObjectRegistry<IServerProcMsgObject> g_serverObjectList;
ObjectRegistry<IClientProcMsgObject> g_clientObjectList;

namespace {

template <class Object, class Face> void TearDown(Face* face) {
    Object* object = static_cast<Object*>(face);
    object->Uninit();
    delete object;
}

template <class Object, class Face> Face* NewRegistered(ObjectRegistry<Face>& registry) {
    if (!HoldThisModule())
        return nullptr;
    Object* object = new (std::nothrow) Object();
    if (!object || !registry.Add(object)) {
        delete object;
        ReleaseThisModule();
        return nullptr;
    }
    return object;
}

// True when face was registered and is now torn down.
template <class Object, class Face> bool Release(ObjectRegistry<Face>& registry, WPARAM wParam) {
    Face* face = reinterpret_cast<Face*>(wParam);
    if (!face || !registry.RemoveAll(face))
        return false;
    TearDown<Object>(face);
    return true;
}

} // namespace

void AttachLibrary() {
    WNDCLASSA cls = {};
    cls.lpfnWndProc = &HelperWndProc;
    cls.lpszClassName = kHelperWindowName;
    const bool registered = RegisterClassA(&cls) != 0;
    g_hHelperWnd =
        CreateWindowExA(0, kHelperWindowName, kHelperWindowName, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    // The class can outlive an earlier load that was unloaded from another thread; its
    // procedure is DefWindowProcA then, so this window gets the real one of its own.
    if (!registered && g_hHelperWnd)
        SetWindowLongPtrA(g_hHelperWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HelperWndProc));
}

void DetachLibrary() {
    if (g_hHelperWnd && IsWindow(g_hHelperWnd)) {
        if (GetWindowThreadProcessId(g_hHelperWnd, nullptr) == GetCurrentThreadId()) {
            DestroyWindow(g_hHelperWnd);
            // Windows keeps a library's classes after it is unloaded; a later load would find
            // this one still pointing at the old code.
            UnregisterClassA(kHelperWindowName, nullptr);
        } else {
            // Another thread's window cannot be destroyed from here: make it harmless and let
            // its own thread close it.
            const LONG_PTR defaultProc = reinterpret_cast<LONG_PTR>(&DefWindowProcA);
            SetWindowLongPtrA(g_hHelperWnd, GWLP_WNDPROC, defaultProc);
            SetClassLongPtrA(g_hHelperWnd, GCLP_WNDPROC, defaultProc);
            PostMessageA(g_hHelperWnd, WM_CLOSE, 0, 0);
        }
    }
    g_hHelperWnd = nullptr;
    g_serverObjectList.TearDownAll(&TearDown<CServerProcMsgObject, IServerProcMsgObject>);
    g_clientObjectList.TearDownAll(&TearDown<CClientProcMsgObject, IClientProcMsgObject>);
}

LRESULT CALLBACK HelperWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    bool released = false;
    if (message == WM_RELEASE_SERVER_OBJECT)
        released = Release<CServerProcMsgObject>(g_serverObjectList, wParam);
    else if (message == WM_RELEASE_CLIENT_OBJECT)
        released = Release<CClientProcMsgObject>(g_clientObjectList, wParam);
    const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
    // The object's reference goes last; the host's own reference keeps the code mapped.
    if (released)
        ReleaseThisModule();
    return result;
}

IServerProcMsgObject* NewServerObject() {
    return NewRegistered<CServerProcMsgObject>(g_serverObjectList);
}

IClientProcMsgObject* NewClientObject() {
    return NewRegistered<CClientProcMsgObject>(g_clientObjectList);
}
