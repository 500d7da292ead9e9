// Loads VexlorProcMsgHelper.dll (found next to the program first) and looks up its four
// functions by name. Copy it into your own host as it is.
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
    }
    // Release every object and dispatch the queued messages before this runs.
    ~ProcMsgLibrary() {
        if (module_)
            FreeLibrary(module_);
    }
    ProcMsgLibrary(const ProcMsgLibrary&) = delete;
    ProcMsgLibrary& operator=(const ProcMsgLibrary&) = delete;

    bool Loaded() const { return CreateServer && CreateClient && ReleaseServer && ReleaseClient; }

    CreateServerProcMsgObjectFn CreateServer = nullptr;
    CreateClientProcMsgObjectFn CreateClient = nullptr;
    ReleaseServerProcMsgObjectFn ReleaseServer = nullptr;
    ReleaseClientProcMsgObjectFn ReleaseClient = nullptr;

  private:
    template <class Fn> Fn Find(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
    }

    HMODULE module_;
};
