#pragma once
#include <windows.h>

// Destroys one of the library's hidden windows and unregisters its class. Every window has a
// class of its own, numbered afresh, so a class left registered never serves again, and a
// process that kept them all would run out of class atoms (some 16000) and make no more windows.
void DestroyWindowAndClass(HWND window);
