#pragma once
#include <windows.h>

// Every registered object holds one reference on the module that contains this code, so the
// library stays mapped while any object, and so any of its threads, is alive.
//
// A reference is never dropped where it may be the last one on a stack that will run library
// code again: the library's window procedure returns into the module it would unmap.

// How long the host thread waits for a reference handed to ReleaseThisModuleAfterReturn to be
// dropped before it returns anyway.
constexpr DWORD kDropWaitMs = 2000;
// How long an unload that began on that thread waits for the host thread to pump its messages
// once more, so that it is out of the library's code, before the module goes regardless.
constexpr DWORD kUnloadBoundMs = 2000;

bool HoldThisModule();
// Drops a reference where another one surely outlives the call.
void ReleaseThisModule();
// Drops a reference that may be the last, from the library's window procedure on the host
// thread: a short-lived thread drops it (FreeLibraryAndExitThread), and this returns once it
// has, so that a FreeLibrary of the host that follows unloads at once. If that drop was the
// last, the unload begins on that thread and this returns at once; the unload then waits in
// UnloadWaitsForHost. Without a thread the reference is kept, and the library stays until the
// process exits.
void ReleaseThisModuleAfterReturn();
// For the detach: when it runs on that short-lived thread, waits (within kUnloadBoundMs) until
// the host thread has pumped its messages once more and so has left the library's code. The
// window is the host thread's; by then its messages must run no code of this module.
void UnloadWaitsForHost(HWND hostWindow);
