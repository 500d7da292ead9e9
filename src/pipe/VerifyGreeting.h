#pragma once
#include "pipe/GreetingCheck.h"
#include "transport/CSymmetryCrypt.h"

#include <windows.h>

#include <cstdint>

// How long each of the greeting's two reads may take.
constexpr DWORD kGreetingReadTimeoutMs = 5000;

// Reads the client's first frame from pipe, the pipe of one connection attempt, and checks that
// it is the greeting. event: a manual-reset event for the reads, free for them (the attempt's
// own, which its connect wait used before). A signalled stop event (may be null) ends a pending
// read at once: no greeting came.
GreetingCheck::Verdict VerifyGreeting(HANDLE pipe, HANDLE event, CSymmetryCrypt* cipher,
                                      HANDLE stop = nullptr);
