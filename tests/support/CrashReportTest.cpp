// A crashing test program ends at once and says where it crashed: the test kit's report on any
// thread, and the prefix's own handling when no report is installed.
#include "ChildProcess.h"
#include "PeerRegistry.h"
#include "win32/UniqueHandle.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

namespace {

// Far longer than a crash takes to end a process; a debugger waiting would take for ever.
constexpr DWORD kEndBoundMs = 30000;

void WriteThroughNull() {
    *static_cast<volatile int*>(nullptr) = 1;
}

int CrashOnWorker(const std::vector<std::string>&) {
    std::thread(WriteThroughNull).join();
    return 0;
}

int CrashUnreported(const std::vector<std::string>&) {
    SetUnhandledExceptionFilter(nullptr);
    WriteThroughNull();
    return 0;
}

const PeerRegistration kOnWorker("crash_on_worker", &CrashOnWorker);
const PeerRegistration kUnreported("crash_unreported", &CrashUnreported);

struct Crash {
    int exitCode;
    std::string errors;
};

// Runs the peer with its standard error in a file, and reads that file once it ended.
Crash RunCrashing(const char* peer) {
    char folder[MAX_PATH] = {};
    char file[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, "vxc", 0, file);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueHandle errors(CreateFileA(file, GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    &inherit, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    UniqueHandle input(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_EXISTING, 0, nullptr));
    Crash crash{-1, {}};
    if (!errors.Valid() || !input.Valid())
        return crash;
    ChildProcess child;
    const std::string self = ChildProcess::OwnPath();
    const ChildProcess::Streams streams{input.Get(), errors.Get(), errors.Get()};
    if (!child.Start(self.c_str(), "\"" + self + "\" --vexlor-peer " + peer, streams))
        return crash;
    crash.exitCode = child.Wait(kEndBoundMs);
    SetFilePointer(errors.Get(), 0, nullptr, FILE_BEGIN);
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(errors.Get(), buffer, sizeof buffer, &count, nullptr) && count > 0)
        crash.errors.append(buffer, count);
    return crash;
}

TEST(CrashReportTest, CrashOnAnyThreadEndsAtOnceWithCodeAddressAndModule) {
    const Crash crash = RunCrashing("crash_on_worker");
    EXPECT_EQ(crash.exitCode, int(EXCEPTION_ACCESS_VIOLATION)) << crash.errors;
    EXPECT_NE(crash.errors.find("unhandled exception 0xC0000005 at 0x"), std::string::npos)
        << crash.errors;
    EXPECT_NE(crash.errors.find(" in crash_report_tests.exe+0x"), std::string::npos)
        << crash.errors;
    EXPECT_NE(crash.errors.find(", writing 0x0"), std::string::npos) << crash.errors;
}

TEST(CrashReportTest, CrashWithoutTheReportEndsAtOnce) {
    const Crash crash = RunCrashing("crash_unreported");
    EXPECT_EQ(crash.exitCode, int(EXCEPTION_ACCESS_VIOLATION)) << crash.errors;
}

} // namespace
