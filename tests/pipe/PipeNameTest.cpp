#include "pipe/CPipeServer.h"
#include "ServerUnderTest.h"

#include <gtest/gtest.h>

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
    TakeServerPipe();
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

TEST(PipeNameTest, NamesAreCutToTheirBuffers) {
    CPipeServer server;
    char shortName[5], path[10];
    ASSERT_EQ(server.MakePipeName(shortName, sizeof shortName, path, sizeof path), 1);
    EXPECT_EQ(std::strlen(shortName), 4u);
    EXPECT_EQ(std::string(path), "\\\\.\\PIPE\\");
}

TEST(PipeNameTest, TwoNamesOfOneTickAreOnePipe) {
    CPipeServer server;
    char first[32], second[32], path[128];
    // Retry until both names fall within one tick of the clock.
    do {
        server.MakePipeName(first, sizeof first, path, sizeof path);
        server.MakePipeName(second, sizeof second, nullptr, 0);
    } while (std::strcmp(first, second) != 0);
    ASSERT_EQ(server.CreatePipe(path), ProcMsgOk);
    const UniqueFile pipe(g_hServerPipe);
    EXPECT_EQ(server.CreatePipe(path), ProcMsgCreatePipeFailed);
}

} // namespace
