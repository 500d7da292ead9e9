#pragma once
#include "win32/LocalMemory.h"

#include <windows.h>

// The user account of a process, taken from its token.
class ProcessUser {
  public:
    // The user this process runs as.
    static ProcessUser OfCurrentProcess();
    // The user that process pid runs as; empty when it cannot be read.
    static ProcessUser OfProcess(DWORD pid);

    // Null when the account could not be read.
    PSID Sid() const;
    // True when both accounts were read and are the same.
    bool SameAs(const ProcessUser& other) const;

  private:
    static ProcessUser OfToken(HANDLE token);

    LocalMemory tokenUser_; // a TOKEN_USER
};
