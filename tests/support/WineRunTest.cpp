// The programs of a test run start as build/<preset>/wine-run starts them: under Wine, without
// the kernel's address randomisation, so that the heap of Wine's loader lies right after the
// loader and never where Wine maps the shared user data (0x7ffe0000).
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

bool UnderWine() {
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// The id of the Linux process that runs this program, asked of the kernel itself (Wine does not
// stand between a program and the kernel's system calls). Its files are read by the wineserver,
// for which /proc/self is the server, so they are named by this id.
long LinuxProcessId() {
    long id = 0;
#if defined(__x86_64__)
    asm volatile("syscall" : "=a"(id) : "a"(39L) : "rcx", "r11", "memory"); // getpid
#elif defined(__i386__)
    asm volatile("int $0x80" : "=a"(id) : "a"(20L) : "memory"); // getpid
#endif
    return id;
}

// A file of this program's Linux process, through Wine's drive for the root.
std::string LinuxProcessFile(const char* name) {
    std::ifstream in("Z:\\proc\\" + std::to_string(LinuxProcessId()) + "\\" + name,
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ADDR_NO_RANDOMIZE of <linux/personality.h>.
constexpr unsigned long kNoRandomize = 0x0040000;

TEST(WineRun, StartsWithoutAddressRandomisation) {
    if (!UnderWine())
        GTEST_SKIP() << "not under Wine";
    const std::string personality = LinuxProcessFile("personality");
    ASSERT_FALSE(personality.empty());
    EXPECT_NE(std::stoul(personality, nullptr, 16) & kNoRandomize, 0u) << personality;
}

// The start and end of a line of /proc/self/maps.
struct Range {
    unsigned long long start = 0, end = 0;
};

Range RangeOf(const std::string& line) {
    Range r;
    size_t used = 0;
    r.start = std::stoull(line, &used, 16);
    r.end = std::stoull(line.substr(used + 1), nullptr, 16);
    return r;
}

TEST(WineRun, TheHeapStartsRightAfterTheLoader) {
    if (!UnderWine())
        GTEST_SKIP() << "not under Wine";
    // Lines "start-end perms offset device inode path", in address order.
    std::istringstream maps(LinuxProcessFile("maps"));
    std::string line, before;
    while (std::getline(maps, line) && line.find("[heap]") == std::string::npos)
        before = line;
    ASSERT_NE(line.find("[heap]"), std::string::npos) << "no heap in the process's maps";
    ASSERT_FALSE(before.empty()) << line;
    const Range heap = RangeOf(line), loader = RangeOf(before);
    EXPECT_NE(before.find("/wine"), std::string::npos) << before << "\n" << line;
    EXPECT_EQ(loader.end, heap.start) << before << "\n" << line;
    EXPECT_LT(heap.end, 0x7ff00000ull) << line;
}

} // namespace
