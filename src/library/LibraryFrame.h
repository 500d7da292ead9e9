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

// Destroys the helper window with the releases still queued for it and tears down every object
// still registered, servers first, each kind in creation order, telling no observer. Waits for
// no thread of its own.
void DetachLibrary();

// Carries out a release on the helper window's thread. Only a release that this process asked
// for (QueueRelease) of a registered object is carried out; anything else is left alone and the
// message gets only the default processing. While an observer call of the object is in progress
// the release waits for the outermost one to return: the object calls no observer any more, and
// is torn down at a later dispatch.
LRESULT CALLBACK HelperWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The release functions' work: records the request and posts message for object to the helper
// window. False when it was not queued, also when there is no helper window (a post to no
// window would land in the thread's own queue, where nothing carries it out).
bool QueueRelease(UINT message, void* object);

// The create functions' work: a new object, registered and holding one module reference;
// null when there is no memory for it.
IServerProcMsgObject* NewServerObject();
IClientProcMsgObject* NewClientObject();
