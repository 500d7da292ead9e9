#include "library/LibraryFrame.h"

#include "library/ModuleReference.h"
#include "library/PendingReleases.h"
#include "win32/HiddenWindow.h"

#include <new>

HWND g_hHelperWnd = nullptr;
ObjectRegistry<IServerProcMsgObject> g_serverObjectList;
ObjectRegistry<IClientProcMsgObject> g_clientObjectList;

namespace {

// The window behind g_hHelperWnd.
HiddenWindow helperWindow;
// The releases the host asked for and the helper window has not carried out.
PendingReleases pendingReleases;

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
    // A release still pending for an earlier object at this address is not for this one.
    pendingReleases.Forget(object);
    return object;
}

// A release put off while an observer call of the object was in progress: queued again as the
// outermost call returns, and carried out at the next dispatch, when no code of the object is
// on the stack any more. If it cannot be queued, the object stays silent until the detach.
void QueueServerReleaseAgain(void* face) {
    QueueRelease(WM_RELEASE_SERVER_OBJECT, face);
}

void QueueClientReleaseAgain(void* face) {
    QueueRelease(WM_RELEASE_CLIENT_OBJECT, face);
}

// True when face was registered, its release was asked for, and it is now torn down.
template <class Object, class Face>
bool Release(ObjectRegistry<Face>& registry, WPARAM wParam, void (*again)(void*)) {
    Face* face = reinterpret_cast<Face*>(wParam);
    if (!face || !pendingReleases.Take(face) || !registry.Contains(face))
        return false;
    if (static_cast<Object*>(face)->PutOffRelease(again))
        return false;
    registry.RemoveAll(face);
    pendingReleases.Forget(face);
    TearDown<Object>(face);
    return true;
}

} // namespace

void AttachLibrary() {
    helperWindow.Create(kHelperWindowName, &HelperWndProc, nullptr, HiddenWindow::Earlier::kKeep);
    g_hHelperWnd = helperWindow.Get();
}

void DetachLibrary() {
    const HWND helper = helperWindow.Get();
    // Releases still queued go with the window: a later window could get its handle.
    helperWindow.DropQueued(WM_RELEASE_SERVER_OBJECT, WM_RELEASE_CLIENT_OBJECT, [](const MSG&) {});
    pendingReleases.Clear();
    // Windows keeps a library's classes after it is unloaded; a later load would find this one
    // still pointing at the old code, so it goes with the window.
    helperWindow.Destroy();
    g_hHelperWnd = nullptr;
    g_serverObjectList.TearDownAll(&TearDown<CServerProcMsgObject, IServerProcMsgObject>);
    g_clientObjectList.TearDownAll(&TearDown<CClientProcMsgObject, IClientProcMsgObject>);
    UnloadWaitsForHost(helper);
}

LRESULT CALLBACK HelperWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    bool released = false;
    if (message == WM_RELEASE_SERVER_OBJECT)
        released =
            Release<CServerProcMsgObject>(g_serverObjectList, wParam, &QueueServerReleaseAgain);
    else if (message == WM_RELEASE_CLIENT_OBJECT)
        released =
            Release<CClientProcMsgObject>(g_clientObjectList, wParam, &QueueClientReleaseAgain);
    const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
    // The object's reference goes last. While other objects are registered theirs keep the code
    // mapped; the last one may be the last reference of all (the host freed the library first),
    // and this stack returns into the module.
    if (released) {
        if (g_serverObjectList.Objects().empty() && g_clientObjectList.Objects().empty())
            ReleaseThisModuleAfterReturn();
        else
            ReleaseThisModule();
    }
    return result;
}

bool QueueRelease(UINT message, void* object) {
    if (!helperWindow.Exists() || !pendingReleases.Add(object))
        return false;
    if (PostMessageA(g_hHelperWnd, message, reinterpret_cast<WPARAM>(object), 0))
        return true;
    pendingReleases.Take(object);
    return false;
}

IServerProcMsgObject* NewServerObject() {
    return NewRegistered<CServerProcMsgObject>(g_serverObjectList);
}

IClientProcMsgObject* NewClientObject() {
    return NewRegistered<CClientProcMsgObject>(g_clientObjectList);
}
