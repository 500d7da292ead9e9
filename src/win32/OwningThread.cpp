/*
 * Compares thread ids and reports a refused call as debug text.
 */
#include "win32/OwningThread.h"
#include "win32/DebugText.h"

bool OwningThread::Admits(const char* refusedText) const {
    if (IsCurrent())
        return true;
    DebugText(refusedText);
    return false;
}
