#pragma once
#include "win32/LocalMemory.h"

#include <windows.h>

// The user account of a process, taken from its token.
class ProcessUser {
  public:
    // The user this process runs as, read from its token once per process: an account never
    // changes under a running process. Empty when it could not be read then.
    static const ProcessUser& OfCurrentProcess();
    // True when process pid runs as this process's user. A process found so is remembered, by its
    // id and its start time, which no later process of that id has: the next connection to it
    // needs no token read.
    static bool RunsAsCurrentUser(DWORD pid);

    // Null when the account could not be read.
    PSID Sid() const;
    // True when both accounts were read and are the same.
    bool SameAs(const ProcessUser& other) const;
    // An access list that grants this account access and nobody else anything; empty when the
    // account was not read or the list could not be made.
    LocalMemory OnlyAccessList(DWORD access) const;

  private:
    static ProcessUser OfToken(HANDLE token);
    static ProcessUser ReadCurrentProcess();

    LocalMemory tokenUser_; // a TOKEN_USER
};
