// vexlor-peer.exe as a script uses it: two copies talking to each other, and one against the
// example game host, each run with its standard streams on pipes.
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The upper limit of a single wait, not of a whole test. A wait returns as soon as its condition
// holds, so a generous value costs time only when something fails.
constexpr unsigned kWaitMs = 15000;
const char kTool[] = "vexlor-peer.exe";

// Keeps the remaining lines in their order. A line shorter than the prefix compares unequal and is
// kept.
std::vector<std::string> WithoutPrefix(const std::vector<std::string>& lines,
                                       const std::string& prefix) {
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (line.compare(0, prefix.size(), prefix) != 0)
            kept.push_back(line);
    return kept;
}

// A tool that did not start says which call failed and its error.
::testing::AssertionResult IsStarted(const ToolProcess& tool) {
    if (tool.Started())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not started: " << tool.Failure();
}

// The lines after "connected": what the end printed once the channel was up.
std::vector<std::string> AfterConnected(const ToolProcess& tool) {
    // Searches a copy, so lines that arrive meanwhile are not seen; call it after WaitExit to
    // judge the complete output. The result is also empty when "connected" was never printed, as
    // with a --quiet end, so an empty result alone does not prove that a connection was made.
    const std::vector<std::string> lines = tool.Lines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "connected")
            return std::vector<std::string>(lines.begin() + long(i) + 1, lines.end());
    return {};
}

// A server copy and a client copy, connected.
class PeerPair : public ::testing::Test {
  protected:
    // The server has to come first, because the client needs the pipe name it prints. A failed
    // ASSERT leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE;
    // otherwise they would go on with a null client.
    void Connect(const std::string& serverOptions, const std::string& clientOptions) {
        server.reset(new ToolProcess(kTool, "serve " + serverOptions));
        ASSERT_TRUE(IsStarted(*server));
        const std::string pipe = server->WaitLineStarting("pipe ", kWaitMs);
        ASSERT_FALSE(pipe.empty()) << server->Errors();
        // The wait above finds the line at any position, so its place at the front needs a check
        // of its own.
        EXPECT_EQ(server->Lines().front(), pipe) << "the pipe name comes first";
        // Drops the five characters of "pipe ", so "pipe _p_42" leaves "_p_42".
        name = pipe.substr(5);
        client.reset(new ToolProcess(kTool, "connect " + name + " " + clientOptions));
        ASSERT_TRUE(IsStarted(*client));
        if (clientOptions.find("--quiet") == std::string::npos) { // a quiet end does not say
            ASSERT_TRUE(client->WaitLine("connected", kWaitMs)) << client->Errors();
        }
        // Waited for whatever the options are, so serverOptions must not hold --quiet; tests of a
        // quiet end put it on the client.
        ASSERT_TRUE(server->WaitLine("connected", kWaitMs)) << server->Errors();
    }

    // Valid only after Connect has succeeded, since both pointers are null before that.
    ToolProcess& End(bool isServer) { return isServer ? *server : *client; }

    std::unique_ptr<ToolProcess> server, client;
    std::string name;
};

// One end sends its input and reaches the end of it; the other prints what came and then
// the hang-up.
struct ExchangeCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold no
    // blanks or punctuation.
    const char* name;
    bool fromServer;
    const char* senderOptions;
    const char* receiverOptions;
    std::string input;
    // The receiver's lines after "connected", without the final "disconnected", which the test
    // adds itself.
    std::vector<std::string> received;
    int senderExit; // 1 when a line could not be sent
};

// gtest finds this overload through the argument's type and prints the name in reports instead of
// the raw bytes of the struct.
void PrintTo(const ExchangeCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Repeat(char c, size_t n) {
    return std::string(n, c);
}

// The number after recv counts bytes, not characters: "caf\xc3\xa9\t1" is 7 bytes, and its
// non-ASCII bytes and tab turn the whole line into hex. 65526 bytes is the longest line sent; with
// one more it is dropped, yet "after" still goes out and the sender exits with 1. In the bad hex
// row "0g" has a wrong digit and "123" an odd count, so only "41" arrives, as "A".
const ExchangeCase kExchanges[] = {
    {"TextToServer", false, "", "", "hello\n", {"recv 5 hello"}, 0},
    {"TextToClient", true, "", "", "hello back\n", {"recv 10 hello back"}, 0},
    {"LinesInOrder",
     false,
     "",
     "",
     "one\ntwo\nthree\n",
     {"recv 3 one", "recv 3 two", "recv 5 three"},
     0},
    {"CrLfLineEnd", true, "", "", "abc\r\n", {"recv 3 abc"}, 0},
    {"LastLineWithoutEnd", false, "", "", "a\ntail", {"recv 1 a", "recv 4 tail"}, 0},
    {"EmptyLine", false, "", "", "\n", {"recv 0 "}, 0},
    {"BinaryShownAsHex", true, "", "", "caf\xc3\xa9\t1\n", {"recv 7 hex:636166c3a90931"}, 0},
    {"HexInput", false, "--hex", "", "00 ff41\n", {"recv 3 hex:00ff41"}, 0},
    {"HexInputWithPrefix", true, "--hex", "", "hex:414243\n", {"recv 3 ABC"}, 0},
    {"HexOutputOfText", false, "", "--hex", "hi\n", {"recv 2 hex:6869"}, 0},
    {"HexBothWays", true, "--hex", "--hex", "0001\n", {"recv 2 hex:0001"}, 0},
    {"LongestMessage",
     false,
     "",
     "",
     Repeat('x', 65526) + "\n",
     {"recv 65526 " + Repeat('x', 65526)},
     0},
    {"TooLongNotSent", true, "", "", Repeat('x', 65527) + "\nafter\n", {"recv 5 after"}, 1},
    {"BadHexNotSent", false, "--hex", "", "0g\n123\n41\n", {"recv 1 A"}, 1},
};

class Exchange : public PeerPair, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(Exchange, ReceiverPrintsEveryMessageThenTheHangUp) {
    const ExchangeCase& c = GetParam();
    // The table speaks of sender and receiver, Connect of server and client. In the "HexInput" row
    // fromServer is false, so its "--hex" goes to the client.
    const std::string serverOptions = c.fromServer ? c.senderOptions : c.receiverOptions;
    const std::string clientOptions = c.fromServer ? c.receiverOptions : c.senderOptions;
    ASSERT_NO_FATAL_FAILURE(Connect(serverOptions, clientOptions));
    ToolProcess& sender = End(c.fromServer);
    ToolProcess& receiver = End(!c.fromServer);

    sender.Write(c.input);
    // The end of input is what makes a sender without --stay hang up and exit. Left open, both
    // waits below would run into their limit.
    sender.CloseInput();
    EXPECT_EQ(sender.WaitExit(kWaitMs), c.senderExit) << sender.Errors() << sender.Failure();
    // The receiver's own input is still open here, so its exit comes from the hang-up and not from
    // an end of input. It exits with 0 even when the sender reports a line it could not send.
    EXPECT_EQ(receiver.WaitExit(kWaitMs), 0) << receiver.Errors() << receiver.Failure();
    std::vector<std::string> expected = c.received;
    expected.push_back("disconnected");
    EXPECT_EQ(AfterConnected(receiver), expected);
    EXPECT_EQ(AfterConnected(sender), std::vector<std::string>()) << "its own hang-up is no news";
    // Ties the message to the exit code in both directions: "not sent" must appear when the sender
    // exits with 1 and must be absent when it exits with 0.
    EXPECT_EQ(sender.Errors().find("not sent") != std::string::npos, c.senderExit != 0)
        << sender.Errors();
}

INSTANTIATE_TEST_SUITE_P(Tool, Exchange, ::testing::ValuesIn(kExchanges),
                         [](const ::testing::TestParamInfo<ExchangeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PeerPair, LinesGoBothWaysWhileBothRun) {
    ASSERT_NO_FATAL_FAILURE(Connect("", ""));
    client->Write("from the client\n");
    // Waiting for each line before writing the next shows that both directions work while both
    // inputs are open. The count includes the blanks: "from the client" is 15 bytes.
    EXPECT_TRUE(server->WaitLine("recv 15 from the client", kWaitMs));
    server->Write("from the server\n");
    EXPECT_TRUE(client->WaitLine("recv 15 from the server", kWaitMs));
    client->Write("and again\n");
    EXPECT_TRUE(server->WaitLine("recv 9 and again", kWaitMs));
    // Only the client's input ends. The server exits because its peer hung up, so it prints
    // "disconnected" and the client does not.
    client->CloseInput();
    EXPECT_EQ(client->WaitExit(kWaitMs), 0) << client->Failure();
    EXPECT_EQ(server->WaitExit(kWaitMs), 0) << server->Failure();
    EXPECT_EQ(
        AfterConnected(*server),
        (std::vector<std::string>{"recv 15 from the client", "recv 9 and again", "disconnected"}));
    EXPECT_EQ(AfterConnected(*client), (std::vector<std::string>{"recv 15 from the server"}));
}

TEST_F(PeerPair, EveryLineReadIsSentBeforeTheHangUp) {
    ASSERT_NO_FATAL_FAILURE(Connect("", ""));
    std::string input;
    std::vector<std::string> expected;
    for (int i = 0; i < 500; ++i) {
        const std::string line = "line " + std::to_string(i);
        input += line + "\n";
        expected.push_back("recv " + std::to_string(line.size()) + " " + line);
    }
    expected.push_back("disconnected");
    client->Write(input);
    // Closed right after the one large write, without waiting for the server, so the end of input
    // follows directly behind the last line. A client that hung up without first sending what it
    // had read would lose the tail.
    client->CloseInput();
    EXPECT_EQ(client->WaitExit(kWaitMs), 0) << client->Failure();
    EXPECT_EQ(server->WaitExit(kWaitMs), 0) << server->Failure();
    EXPECT_EQ(AfterConnected(*server), expected);
}

TEST_F(PeerPair, StayWaitsForThePeerToHangUp) {
    // Only the client gets --stay; the server has to leave at the end of its input for the test to
    // finish.
    ASSERT_NO_FATAL_FAILURE(Connect("", "--stay"));
    client->Write("still here\n");
    client->CloseInput();
    ASSERT_TRUE(server->WaitLine("recv 10 still here", kWaitMs));
    // Written only after the client's input was closed and its line had arrived, so a client that
    // ignored --stay could not be relied on to print this reply.
    server->Write("late reply\n");
    ASSERT_TRUE(client->WaitLine("recv 10 late reply", kWaitMs))
        << "the client still runs after the end of its input";
    // Now the server hangs up. That ends the staying client, which prints "disconnected" because
    // the hang-up was not its own.
    server->CloseInput();
    EXPECT_EQ(server->WaitExit(kWaitMs), 0) << server->Failure();
    EXPECT_EQ(client->WaitExit(kWaitMs), 0) << client->Failure();
    EXPECT_EQ(AfterConnected(*client),
              (std::vector<std::string>{"recv 10 late reply", "disconnected"}));
}

TEST_F(PeerPair, ALineNotSentStillFailsTheExitWhenThePeerHangsUp) {
    ASSERT_NO_FATAL_FAILURE(Connect("", "--stay"));
    // The first line is one byte over the longest message, so it is refused; the short one after
    // it must still go out.
    client->Write(Repeat('x', 65527) + "\nfits\n");
    client->CloseInput();
    // Lines are handled in order, so once "fits" has arrived the client has already met the line
    // it could not send. Only then may the server hang up, or the client might end before reaching
    // that line.
    ASSERT_TRUE(server->WaitLine("recv 4 fits", kWaitMs));
    server->CloseInput();
    EXPECT_EQ(server->WaitExit(kWaitMs), 0) << server->Failure();
    // The hang-up alone would give 0, as in the test above; the earlier line that was not sent
    // must still turn it into 1.
    EXPECT_EQ(client->WaitExit(kWaitMs), 1) << client->Errors() << client->Failure();
    EXPECT_EQ(AfterConnected(*client), std::vector<std::string>{"disconnected"});
    EXPECT_NE(client->Errors().find("not sent"), std::string::npos) << client->Errors();
}

// A peer killed while the other end still has its input open.
class PeerGoesAway : public PeerPair, public ::testing::WithParamInterface<bool> {};

TEST_P(PeerGoesAway, TheOtherEndPrintsDisconnectedAndExitsZero) {
    const bool killServer = GetParam();
    ASSERT_NO_FATAL_FAILURE(Connect("", ""));
    // Neither input was closed, so the survivor can only end because it notices the loss of its
    // peer. A killed peer is treated like one that hung up: one "disconnected" and exit code 0.
    End(killServer).Kill();
    ToolProcess& survivor = End(!killServer);
    EXPECT_EQ(survivor.WaitExit(kWaitMs), 0) << survivor.Errors() << survivor.Failure();
    EXPECT_EQ(AfterConnected(survivor), std::vector<std::string>{"disconnected"});
}

INSTANTIATE_TEST_SUITE_P(Tool, PeerGoesAway, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the end that is killed, not the one that survives: true gives
                             // "Server".
                             return std::string(info.param ? "Server" : "Client");
                         });

TEST_F(PeerPair, QuietPrintsOnlyReceivedMessages) {
    ASSERT_NO_FATAL_FAILURE(Connect("", "--quiet"));
    server->Write("a\nb c\n");
    server->CloseInput();
    EXPECT_EQ(server->WaitExit(kWaitMs), 0) << server->Failure();
    EXPECT_EQ(client->WaitExit(kWaitMs), 0) << client->Failure();
    // Compares the whole output, not AfterConnected, which would be empty for an end that never
    // prints "connected". The missing "disconnected" is part of what is checked.
    EXPECT_EQ(client->Lines(), (std::vector<std::string>{"recv 1 a", "recv 3 b c"}));
}

TEST(PeerTool, ConnectToAMissingPipeFailsWithTwelve) {
    ToolProcess client(kTool, "connect _p_0");
    ASSERT_TRUE(IsStarted(client));
    EXPECT_EQ(client.WaitExit(kWaitMs), 1) << client.Failure();
    // The reason goes to standard output as the only line there, so this text is what a script
    // reads. A change of its wording breaks this test.
    EXPECT_EQ(client.Lines(), std::vector<std::string>{"failed 12 ProcMsgNoSuchPipe: no such "
                                                       "pipe, or no free instance of it in time"});
}

TEST(PeerTool, QuietServerStillNamesItsPipe) {
    ToolProcess server(kTool, "serve --quiet");
    ASSERT_TRUE(IsStarted(server));
    // No client ever connects, so the server is still waiting when the test ends; the destructor
    // of ToolProcess stops it.
    EXPECT_NE(server.WaitLineStarting("pipe _p_", kWaitMs), "");
}

TEST(PeerTool, LaunchesTheExampleGameHostAndTalksToIt) {
    // The inner quotes make the launch command one argument, blank included. With --stay the
    // server outlives the end of its input, so it can print the game's replies and leaves only
    // when the game hangs up.
    ToolProcess server(kTool, "serve --stay --launch \"game_host.exe {pipe}\"");
    ASSERT_TRUE(IsStarted(server));
    // Read before the game connects: the lines wait until the channel is up.
    server.Write("ping\nbye\n");
    server.CloseInput();
    EXPECT_EQ(server.WaitExit(40000), 0) << server.Errors() << server.Failure();
    // The game host may share the output; its own lines start with "game: ".
    const std::vector<std::string> lines = WithoutPrefix(server.Lines(), "game: ");
    // Has to be an ASSERT: the fixed indexes and the iterator range below need these lines to
    // exist.
    ASSERT_EQ(lines.size(), 6u) << server.Errors();
    EXPECT_EQ(lines[0].compare(0, 8, "pipe _p_"), 0);
    // The game's own process, another than the peer's.
    const std::string peer = "peer process ";
    ASSERT_EQ(lines[1].compare(0, peer.size(), peer), 0) << lines[1];
    // The number follows the 13 characters of "peer process "; stoul throws, and so fails the
    // test, if no digits stand there.
    const unsigned long game = std::stoul(lines[1].substr(peer.size()));
    EXPECT_NE(game, 0u);
    EXPECT_NE(game, GetCurrentProcessId());
    // These lines must come in this order with nothing between them. The game answers "ping",
    // while "bye" gets no line of its own, only the "disconnected" that follows.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{"connected", "recv 19 hello from the game",
                                        "recv 15 game got \"ping\"", "disconnected"}));
}

TEST(PeerTool, ALaunchThatCannotStartFails) {
    ToolProcess server(kTool, "serve --launch \"no_such_program.exe {pipe}\"");
    ASSERT_TRUE(IsStarted(server));
    EXPECT_EQ(server.WaitExit(kWaitMs), 1) << server.Failure();
    // The text contains "_p_" after the program's name, so the mark was already replaced by the
    // pipe's name when the start was tried.
    EXPECT_NE(server.Errors().find("cannot start \"no_such_program.exe _p_"), std::string::npos)
        << server.Errors();
}

// What IsStarted reports when the start fails.
TEST(PeerTool, AToolThatCannotStartSaysWhichCallFailed) {
    ToolProcess tool("no_such_tool.exe", "");
    // The constructor does not throw when the start fails, so callers have to ask Started before
    // they use the object.
    EXPECT_FALSE(tool.Started());
    EXPECT_EQ(tool.Failure(), "CreateProcessA failed, error 2");
    // With no process there is nothing to wait for, and -1 is the same answer as for a program
    // still running. Failure tells the two apart, so the wait must not overwrite it.
    EXPECT_EQ(tool.WaitExit(0), -1);
    EXPECT_EQ(tool.Failure(), "CreateProcessA failed, error 2") << "the wait keeps the cause";
}

struct UsageCase {
    const char* name;
    const char* arguments;
};

// Each row must be refused while the arguments are read, before a pipe is opened or a program
// started, since the test expects nothing on standard output.
const UsageCase kBadArguments[] = {
    {"Nothing", ""},
    {"UnknownCommand", "listen"},
    {"ConnectWithoutName", "connect"},
    {"ConnectWithTwoNames", "connect _p_1 _p_2"},
    {"ServeWithName", "serve _p_1"},
    {"LaunchOnConnect", "connect _p_1 --launch x"},
    {"LaunchWithoutCommand", "serve --launch"},
    {"UnknownOption", "serve --verbose"},
};

// The quotes keep the row with no arguments visible in a report.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << '"' << c.arguments << '"';
}

class BadArguments : public ::testing::TestWithParam<UsageCase> {};

TEST_P(BadArguments, PrintTheUsageAndExitTwo) {
    ToolProcess tool(kTool, GetParam().arguments);
    ASSERT_TRUE(IsStarted(tool));
    // Exit code 2 is kept for wrong arguments; a connection or launch that fails gives 1, so a
    // script can tell the two apart.
    EXPECT_EQ(tool.WaitExit(kWaitMs), 2) << tool.Failure();
    EXPECT_NE(tool.Errors().find("usage: vexlor-peer serve"), std::string::npos) << tool.Errors();
    EXPECT_EQ(tool.Lines(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Tool, BadArguments, ::testing::ValuesIn(kBadArguments),
                         [](const ::testing::TestParamInfo<UsageCase>& info) {
                             return std::string(info.param.name);
                         });

// The fingerprint is the one of this build's settings, read from the DLL beside the tool.
TEST(PeerTool, VersionNamesTheDllAndItsFingerprint) {
    ToolProcess tool(kTool, "--version");
    ASSERT_TRUE(IsStarted(tool));
    EXPECT_EQ(tool.WaitExit(kWaitMs), 0) << tool.Errors() << tool.Failure();
    const std::vector<std::string> lines = tool.Lines();
    ASSERT_EQ(lines.size(), 3u) << tool.Errors();
    // The adjacent literals are joined by the compiler, so VEXLOR_TEST_VERSION must be a string
    // literal.
    EXPECT_EQ(lines[0], "vexlor-peer " VEXLOR_TEST_VERSION);
    const std::string head = "VexlorProcMsgHelper.dll " VEXLOR_TEST_VERSION " ";
    EXPECT_EQ(lines[1].compare(0, head.size(), head), 0) << lines[1];
    // The rest of the line depends on the folder of the build, so only its start and the file name
    // are compared. The backslash makes sure a path is meant, because the name at the start of the
    // line has none before it.
    EXPECT_NE(lines[1].find("\\VexlorProcMsgHelper.dll"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "fingerprint " VEXLOR_TEST_FINGERPRINT);
}

TEST(PeerTool, HelpPrintsTheUsageAndExitsZero) {
    ToolProcess tool(kTool, "--help");
    ASSERT_TRUE(IsStarted(tool));
    EXPECT_EQ(tool.WaitExit(kWaitMs), 0) << tool.Failure();
    ASSERT_FALSE(tool.Lines().empty());
    // The compared text is 24 characters long. Asked-for help goes to standard output with exit
    // code 0, while the same usage after wrong arguments goes to the error stream with 2.
    EXPECT_EQ(tool.Lines().front().compare(0, 24, "usage: vexlor-peer serve"), 0);
}

} // namespace
