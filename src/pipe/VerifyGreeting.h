#pragma once
#include "transport/CSymmetryCrypt.h"

#include <windows.h>

#include <cstdint>

// How long each of the greeting's two reads may take.
constexpr DWORD kGreetingReadTimeoutMs = 5000;

// Reads the client's first frame from the pipe in g_hServerPipe and checks that it is the
// greeting. A signalled stop event (may be null) ends a pending
// read at once and fails the check.
bool VerifyGreeting(CSymmetryCrypt* cipher, HANDLE stop = nullptr);
