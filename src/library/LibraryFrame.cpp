#include "library/LibraryFrame.h"

#include "library/ModuleReference.h"
#include "win32/HiddenWindow.h"

#include <new>

HWND g_hHelperWnd = nullptr;
OwningThread g_loadingThread;
ObjectRegistry<IServerProcMsgObject> g_serverObjectList;
ObjectRegistry<IClientProcMsgObject> g_clientObjectList;

namespace {

// The window behind g_hHelperWnd.
HiddenWindow helperWindow;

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
    g_loadingThread.Take();
    helperWindow.Create(kHelperWindowName, &HelperWndProc, nullptr, HiddenWindow::Earlier::kKeep);
    g_hHelperWnd = helperWindow.Get();
}

void DetachLibrary() {
    // Windows keeps a library's classes after it is unloaded; a later load would find this one
    // still pointing at the old code, so it goes with the window.
    helperWindow.Destroy();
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

bool QueueRelease(UINT message, void* object) {
    return helperWindow.Exists() &&
           PostMessageA(g_hHelperWnd, message, reinterpret_cast<WPARAM>(object), 0);
}

IServerProcMsgObject* NewServerObject() {
    return NewRegistered<CServerProcMsgObject>(g_serverObjectList);
}

IClientProcMsgObject* NewClientObject() {
    return NewRegistered<CClientProcMsgObject>(g_clientObjectList);
}
