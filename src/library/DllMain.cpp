// Entry point of VexlorProcMsgHelper.dll.
//
// Unloading. Every registered object holds one reference on this module: its create function
// takes it, and HelperWndProc gives it back once the object's teardown has finished. While a
// host keeps its contract (release every object, dispatch the releases, then FreeLibrary),
// the host's own reference outlives its objects and the last FreeLibrary finds nothing left.
// A host that calls FreeLibrary while objects are still registered does not unload the
// library: the objects, their threads and windows live on until the process exits, and no
// thread ever runs code of an unmapped module.
//
// Detach therefore has two cases. At process exit (reserved not null) the other threads are
// gone and the system reclaims everything: nothing is done, because touching windows or
// threads there can hang. On FreeLibrary (reserved null) the helper window is destroyed and
// whatever is still registered (normally nothing) is torn down without notifying anyone.
// Nothing here waits on a thread: a thread that is ending needs the loader lock held now.
#include "library/LibraryFrame.h"

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH)
        AttachLibrary();
    else if (reason == DLL_PROCESS_DETACH && !reserved)
        DetachLibrary();
    return TRUE;
}
