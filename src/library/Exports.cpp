// The four functions of the public header; the .def file fixes their names and ordinals.
#include "library/LibraryFrame.h"
#include "VexlorProcMsgHelper.h"

extern "C" IServerProcMsgObject* __cdecl CreateServerProcMsgObject(void) {
    return NewServerObject();
}

extern "C" IClientProcMsgObject* __cdecl CreateClientProcMsgObject(void) {
    return NewClientObject();
}

// The teardown waits for the loading thread's message loop; the object lives until then.
extern "C" int32_t __cdecl ReleaseServerProcMsgObject(IServerProcMsgObject* object) {
    return PostMessageA(g_hHelperWnd, WM_RELEASE_SERVER_OBJECT, reinterpret_cast<WPARAM>(object), 0)
               ? 1
               : 0;
}

extern "C" int32_t __cdecl ReleaseClientProcMsgObject(IClientProcMsgObject* object) {
    return PostMessageA(g_hHelperWnd, WM_RELEASE_CLIENT_OBJECT, reinterpret_cast<WPARAM>(object), 0)
               ? 1
               : 0;
}
