// The platform-free parts of vexlor-peer: its command line and how messages are written.
#include "MessageText.h"
#include "PeerOptions.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Breaks at any run of whitespace and knows no quotes, so an argument that itself holds a blank
// cannot be made here; the --launch tests hand over a word list instead.
std::vector<std::string> Split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

struct OptionsCase {
    const char* arguments;
    PeerOptions::Mode mode;
    const char* pipeName;
    bool hex, stay, quiet;
};

// Options may stand before or after the pipe name, and a repeated one such as "--quiet --quiet"
// counts once instead of being refused.
const OptionsCase kGoodArguments[] = {
    {"serve", PeerOptions::Mode::kServe, "", false, false, false},
    {"serve --hex --stay --quiet", PeerOptions::Mode::kServe, "", true, true, true},
    {"connect _p_42", PeerOptions::Mode::kConnect, "_p_42", false, false, false},
    {"connect --stay _p_42 --hex", PeerOptions::Mode::kConnect, "_p_42", true, true, false},
    {"connect _p_42 --quiet --quiet", PeerOptions::Mode::kConnect, "_p_42", false, false, true},
};

TEST(PeerOptions, ReadsEveryCommandAndOption) {
    for (const OptionsCase& c : kGoodArguments) {
        SCOPED_TRACE(c.arguments);
        // Fresh for each row, so a flag set by one row cannot hide that the next row failed to set
        // or clear it.
        PeerOptions options;
        std::string error;
        ASSERT_TRUE(ParsePeerOptions(Split(c.arguments), &options, &error)) << error;
        EXPECT_EQ(options.mode, c.mode);
        EXPECT_EQ(options.pipeName, c.pipeName);
        EXPECT_EQ(options.hex, c.hex);
        EXPECT_EQ(options.stay, c.stay);
        EXPECT_EQ(options.quiet, c.quiet);
        EXPECT_TRUE(options.launch.empty());
    }
}

TEST(PeerOptions, LaunchTakesOneArgumentWithBlanks) {
    PeerOptions options;
    std::string error;
    // The word after --launch is taken whole, blanks included, and {pipe} stays unreplaced at this
    // stage. The --stay behind it must still be read as an option.
    ASSERT_TRUE(
        ParsePeerOptions({"serve", "--launch", "game.exe -x {pipe}", "--stay"}, &options, &error));
    EXPECT_EQ(options.launch, "game.exe -x {pipe}");
    EXPECT_TRUE(options.stay);
}

TEST(PeerOptions, LaunchCommandLineReplacesEveryMark) {
    PeerOptions options;
    // A mark is replaced inside a longer word too: "{pipe}.txt" becomes "_p_7.txt".
    options.launch = "game.exe {pipe} --log {pipe}.txt";
    EXPECT_EQ(LaunchCommandLine(options, "_p_7"), "game.exe _p_7 --log _p_7.txt");
    options.launch = "game.exe {pip}";
    EXPECT_EQ(LaunchCommandLine(options, "_p_7"), "game.exe {pip}");
}

TEST(PeerOptions, RefusalsSayWhy) {
    PeerOptions options;
    std::string error;
    EXPECT_FALSE(ParsePeerOptions({"connect", "_p_1", "--launch", "x"}, &options, &error));
    EXPECT_EQ(error, "--launch is for serve only");
    // Uses the same error string as the call above, so this refusal has to replace the earlier
    // text, not add to it.
    EXPECT_FALSE(ParsePeerOptions({"serve", "--launch", ""}, &options, &error));
    EXPECT_EQ(error, "--launch needs a command");
}

TEST(MessageText, PrintableAsciiIsShownAsItIs) {
    // Blank (0x20) and tilde (0x7e) are the first and last printable ASCII characters. The message
    // starts with a blank, hence the two blanks after "recv 4".
    const std::string edges = std::string(" ~") + "az";
    EXPECT_EQ(FormatReceived(int32_t(edges.size()), edges.data(), false), "recv 4  ~az");
    EXPECT_EQ(FormatReceived(0, "", false), "recv 0 ");
}

TEST(MessageText, AnyOtherByteMakesTheWholeMessageHex) {
    struct Case {
        std::string bytes;
        const char* line;
    };
    // 0x1f and 0x7f lie just outside the printable range, and one such byte turns the 'a' beside
    // it into 61 as well. The explicit lengths keep the zero byte in the string.
    const Case cases[] = {
        {std::string("a\x1f", 2), "recv 2 hex:611f"},
        {std::string("a\x7f", 2), "recv 2 hex:617f"},
        {std::string("\0", 1), "recv 1 hex:00"},
        {std::string("\xff\x80", 2), "recv 2 hex:ff80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatReceived(int32_t(c.bytes.size()), c.bytes.data(), false), c.line);
}

TEST(MessageText, HexModeShowsEveryMessageAsHex) {
    EXPECT_EQ(FormatReceived(2, "AB", true), "recv 2 hex:4142");
    EXPECT_EQ(FormatReceived(0, "", true), "recv 0 hex:");
}

TEST(MessageText, HexLinesAreReadAsBytes) {
    struct Case {
        const char* line;
        bool valid;
        std::vector<uint8_t> bytes;
    };
    // Blanks may stand between byte pairs but not inside one: " 41\t42 " gives two bytes, "4 1" is
    // refused. Digits may be of either case, the "hex:" prefix only lower case.
    const Case cases[] = {
        {"", true, {}},
        {"00ff7F", true, {0x00, 0xff, 0x7f}},
        {"hex:4142", true, {0x41, 0x42}},
        {" 41\t42 ", true, {0x41, 0x42}},
        {"4", false, {}},
        {"4 1", false, {}},
        {"0x41", false, {}},
        {"gg", false, {}},
        {"HEX:41", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Starts with a stray byte, so the valid empty line passes only if the parser clears the
        // vector.
        std::vector<uint8_t> bytes{9};
        EXPECT_EQ(ParseHexLine(c.line, &bytes), c.valid);
        if (c.valid) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

TEST(MessageText, WhatIsPrintedAsHexReadsBackAsTheSameBytes) {
    const std::string message("\x01zq\xfe", 4);
    const std::string line = FormatReceived(4, message.data(), false);
    std::vector<uint8_t> bytes;
    // The line is "recv 4 hex:017a71fe"; cutting at "hex:" drops the count and leaves the prefix,
    // which the parser accepts.
    ASSERT_TRUE(ParseHexLine(line.substr(line.find("hex:")), &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), message);
}

} // namespace
