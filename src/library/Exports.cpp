// The four functions of the public header; the .def file fixes their names and ordinals.
#include "library/LibraryFrame.h"
#include "VexlorProcMsgHelper.h"

// Only the loading thread creates and releases objects: an object belongs to the thread that made
// it, and its windows, observers and teardown live there.
extern "C" IServerProcMsgObject* __cdecl CreateServerProcMsgObject(void) {
    if (!g_loadingThread.Admits("CreateServerProcMsgObject off the loading thread"))
        return nullptr;
    return NewServerObject();
}

extern "C" IClientProcMsgObject* __cdecl CreateClientProcMsgObject(void) {
    if (!g_loadingThread.Admits("CreateClientProcMsgObject off the loading thread"))
        return nullptr;
    return NewClientObject();
}

// The teardown waits for the loading thread's message loop; the object lives until then.
extern "C" int32_t __cdecl ReleaseServerProcMsgObject(IServerProcMsgObject* object) {
    if (!g_loadingThread.Admits("ReleaseServerProcMsgObject off the loading thread"))
        return 0;
    return QueueRelease(WM_RELEASE_SERVER_OBJECT, object) ? 1 : 0;
}

extern "C" int32_t __cdecl ReleaseClientProcMsgObject(IClientProcMsgObject* object) {
    if (!g_loadingThread.Admits("ReleaseClientProcMsgObject off the loading thread"))
        return 0;
    return QueueRelease(WM_RELEASE_CLIENT_OBJECT, object) ? 1 : 0;
}
