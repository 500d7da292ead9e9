// The wine session of a test run holds Wine's desktop for the whole run. The desktop process
// keeps the standard error of the process that started it until the desktop ends, a second
// after the last process left it: a test that started it would seem to hang after it passed,
// with ctest waiting on its output pipe.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(WineSession, HoldsAWindowOnTheDesktopForTheWholeRun) {
    if (!GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version"))
        GTEST_SKIP() << "not under Wine";
    const HWND holder = FindWindowA("VexlorWineSession", "VexlorWineSession");
    ASSERT_NE(holder, nullptr) << "no wine session holds the desktop";
    DWORD process = 0;
    EXPECT_NE(GetWindowThreadProcessId(holder, &process), 0u);
    EXPECT_NE(process, GetCurrentProcessId());
}

} // namespace
