/*
 * Builds a command line with every part quoted, so spaces don't split it, then starts it.
 */
#include "PeerProgram.h"

PeerProgram::PeerProgram(const char* program, const std::vector<std::string>& args) {
    const std::string exe = OwnFolder() + program + ".exe";
    std::string line = "\"" + exe + "\"";
    for (const std::string& a : args)
        line += " \"" + a + "\"";
    Start(exe.c_str(), line);
}
