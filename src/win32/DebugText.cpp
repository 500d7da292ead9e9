/*
 * Passes the text to the debugger output unchanged, adding no line break.
 */
#include "win32/DebugText.h"

#include <windows.h>

void DebugText(const char* text) {
    OutputDebugStringA(text);
}
