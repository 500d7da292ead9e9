/*
 * Installs a CBT hook on the calling thread that compares each new window's class name with a
 * prefix, cancels the matches and counts them. Prefix and count are globals because a hook
 * procedure receives no pointer to its owner.
 */
#include "WindowRefusal.h"

#include <cstring>

namespace {

std::string g_prefix;
int g_refused = 0;

LRESULT CALLBACK RefuseCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTA* cs = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        // A class given by atom is a small integer, not a string, so it must not reach strncmp.
        if (cs && cs->lpszClass && !IS_INTRESOURCE(cs->lpszClass) &&
            std::strncmp(cs->lpszClass, g_prefix.c_str(), g_prefix.size()) == 0) {
            ++g_refused;
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

WindowRefusal::WindowRefusal(const char* prefix) {
    g_prefix = prefix;
    g_refused = 0;
    hook_ = SetWindowsHookExA(WH_CBT, &RefuseCreation, nullptr, GetCurrentThreadId());
}

WindowRefusal::~WindowRefusal() {
    if (hook_)
        UnhookWindowsHookEx(hook_);
}

int WindowRefusal::Refused() const {
    return g_refused;
}
