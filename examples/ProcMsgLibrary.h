// Loads VexlorProcMsgHelper.dll (found next to the program first) and looks up by name its four
// functions and the flat API's calls that the interfaces lack. Copy it into your own host as it
// is.
#pragma once
#include "VexlorProcMsgHelper.h"

#include <windows.h>

class ProcMsgLibrary {
  public:
    ProcMsgLibrary() : module_(LoadLibraryA("VexlorProcMsgHelper.dll")) {
        if (!module_)
            return;
        CreateServer = Find<CreateServerProcMsgObjectFn>("CreateServerProcMsgObject");
        CreateClient = Find<CreateClientProcMsgObjectFn>("CreateClientProcMsgObject");
        ReleaseServer = Find<ReleaseServerProcMsgObjectFn>("ReleaseServerProcMsgObject");
        ReleaseClient = Find<ReleaseClientProcMsgObjectFn>("ReleaseClientProcMsgObject");
        ResultText = Find<decltype(&ProcMsgResultText)>("ProcMsgResultText");
        ServerLastCause = Find<decltype(&ProcMsgServerLastCause)>("ProcMsgServerLastCause");
        ServerClientProcessId =
            Find<decltype(&ProcMsgServerClientProcessId)>("ProcMsgServerClientProcessId");
        ClientLastCause = Find<decltype(&ProcMsgClientLastCause)>("ProcMsgClientLastCause");
        ClientServerProcessId =
            Find<decltype(&ProcMsgClientServerProcessId)>("ProcMsgClientServerProcessId");
    }
    // Release every object and dispatch the queued messages before this runs.
    ~ProcMsgLibrary() {
        if (module_)
            FreeLibrary(module_);
    }
    ProcMsgLibrary(const ProcMsgLibrary&) = delete;
    ProcMsgLibrary& operator=(const ProcMsgLibrary&) = delete;

    bool Loaded() const {
        return CreateServer && CreateClient && ReleaseServer && ReleaseClient && ResultText &&
               ServerLastCause && ServerClientProcessId && ClientLastCause && ClientServerProcessId;
    }

    CreateServerProcMsgObjectFn CreateServer = nullptr;
    CreateClientProcMsgObjectFn CreateClient = nullptr;
    ReleaseServerProcMsgObjectFn ReleaseServer = nullptr;
    ReleaseClientProcMsgObjectFn ReleaseClient = nullptr;
    decltype(&ProcMsgResultText) ResultText = nullptr;
    decltype(&ProcMsgServerLastCause) ServerLastCause = nullptr;
    decltype(&ProcMsgServerClientProcessId) ServerClientProcessId = nullptr;
    decltype(&ProcMsgClientLastCause) ClientLastCause = nullptr;
    decltype(&ProcMsgClientServerProcessId) ClientServerProcessId = nullptr;

  private:
    template <class Fn> Fn Find(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
    }

    HMODULE module_;
};
