#pragma once
#include "objects/CClientProcMsgObject.h"
#include "objects/CServerProcMsgObject.h"
#include "library/ObjectRegistry.h"
#include "win32/PrivateMessages.h"

#include <windows.h>

constexpr char kHelperWindowName[] = "VexlorProcMsgHelper";

extern HWND g_hHelperWnd;
extern ObjectRegistry<IServerProcMsgObject> g_serverObjectList;
extern ObjectRegistry<IClientProcMsgObject> g_clientObjectList;

// Creates the helper window on the calling thread, which then handles the releases.
void AttachLibrary();

// Destroys the helper window and tears down every object still registered, servers first,
// each kind in creation order, telling no observer. Waits for nothing of its own.
void DetachLibrary();

// Carries out a release on the helper window's thread: an object in no registry is left
// alone and the message gets only the default processing.
LRESULT CALLBACK HelperWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The create functions' work: a new object, registered and holding one module reference;
// null when there is no memory for it.
IServerProcMsgObject* NewServerObject();
IClientProcMsgObject* NewClientObject();
