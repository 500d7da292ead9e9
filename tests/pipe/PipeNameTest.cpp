#include "pipe/CPipeServer.h"
#include "ServerUnderTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool IsTickName(const std::string& name) {
    if (name.compare(0, 3, "_p_") != 0 || name.size() < 4 || name.size() > 13)
        return false;
    return name.find_first_not_of("0123456789", 3) == std::string::npos;
}

TEST(PipeNameTest, MakesAShortNameAndThePathThatCreatePipeTakes) {
    CPipeServer server;
    char shortName[32], path[128];
    std::memset(path, 'x', sizeof path);
    ASSERT_EQ(server.MakePipeName(shortName, sizeof shortName, path, sizeof path), 1);
    EXPECT_TRUE(IsTickName(shortName)) << shortName;
    EXPECT_EQ(std::string(path), std::string("\\\\.\\PIPE\\VEXLOR") + shortName);
    ASSERT_EQ(server.CreatePipe(path), ProcMsgOk);
}

TEST(PipeNameTest, WithoutAPathBufferOnlyTheShortNameIsWritten) {
    CPipeServer server;
    char shortName[32] = {};
    EXPECT_EQ(server.MakePipeName(shortName, sizeof shortName, nullptr, 128), 1);
    EXPECT_TRUE(IsTickName(shortName)) << shortName;
}

TEST(PipeNameTest, WithoutAShortNameBufferNothingIsWritten) {
    CPipeServer server;
    char path[128] = "untouched";
    EXPECT_EQ(server.MakePipeName(nullptr, 32, path, sizeof path), 0);
    EXPECT_STREQ(path, "untouched");
}

// A name cut to fit would be another pipe's: a buffer too small for the whole name, or for its
// path, gets nothing.
TEST(PipeNameTest, ANameThatDoesNotFitItsBufferIsNotMade) {
    CPipeServer server;
    char fits[32], path[128];
    ASSERT_EQ(server.MakePipeName(fits, sizeof fits, path, sizeof path), 1);
    // Later names are never shorter: a buffer of the name's length lacks room for its zero.
    const int32_t nameLength = int32_t(std::strlen(fits));
    for (int32_t size : {1, 4, 8, nameLength}) {
        SCOPED_TRACE(size);
        char shortName[32], fullPath[128];
        std::memset(shortName, 'x', sizeof shortName);
        std::memset(fullPath, 'x', sizeof fullPath);
        EXPECT_EQ(server.MakePipeName(shortName, size, fullPath, sizeof fullPath), 0);
        EXPECT_EQ(shortName[0], 'x');
        EXPECT_EQ(fullPath[0], 'x');
    }
    const int32_t pathLength = int32_t(std::strlen(path));
    char shortName[32] = "untouched";
    EXPECT_EQ(server.MakePipeName(shortName, sizeof shortName, path, pathLength), 0);
    EXPECT_STREQ(shortName, "untouched");
    EXPECT_EQ(server.MakePipeName(shortName, nameLength + 1, path, pathLength + 1), 1);
    EXPECT_EQ(std::strlen(shortName), size_t(nameLength));
}

// Servers prepared within one step of the tick count (10 to 16 ms on Windows) get consecutive
// numbers, and each its own pipe.
TEST(PipeNameTest, NamesMadeInQuickSuccessionAreConsecutiveAndEachIsAPipe) {
    CPipeServer servers[3];
    char names[3][32], paths[3][128];
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(servers[i].MakePipeName(names[i], sizeof names[i], paths[i], sizeof paths[i]), 1);
    for (int i = 1; i < 3; ++i) {
        const unsigned long before = std::strtoul(names[i - 1] + 3, nullptr, 10);
        const unsigned long now = std::strtoul(names[i] + 3, nullptr, 10);
        EXPECT_GT(now, before) << names[i - 1] << " then " << names[i];
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(servers[i].CreatePipe(paths[i]), ProcMsgOk) << names[i];
}

} // namespace
