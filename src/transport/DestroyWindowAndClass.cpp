/*
 * Reads the class name before destroying the window, because the handle yields no name afterwards.
 */
#include "DestroyWindowAndClass.h"
#include "FormatWndClassName.h"

void DestroyWindowAndClass(HWND window) {
    char name[kWndClassNameSize] = {};
    const bool named = GetClassNameA(window, name, sizeof name) > 0;
    DestroyWindow(window);
    if (named)
        UnregisterClassA(name, nullptr);
}
