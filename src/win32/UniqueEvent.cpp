/*
 * Wraps the Win32 event calls so that callers need not test for an empty event: Set and Reset do
 * nothing, Wait returns false at once.
 */
#include "win32/UniqueEvent.h"

UniqueEvent UniqueEvent::Manual(const char* name) {
    return UniqueEvent(CreateEventA(nullptr, TRUE, FALSE, name));
}

UniqueEvent UniqueEvent::Open(const char* name, DWORD access) {
    return UniqueEvent(OpenEventA(access, FALSE, name));
}

void UniqueEvent::Set() const {
    if (Valid())
        SetEvent(Get());
}

void UniqueEvent::Reset() const {
    if (Valid())
        ResetEvent(Get());
}

bool UniqueEvent::Wait(DWORD ms) const {
    return Valid() && WaitForSingleObject(Get(), ms) == WAIT_OBJECT_0;
}
