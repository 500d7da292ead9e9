// The command line of vexlor-peer.
#pragma once
#include <string>
#include <vector>

struct PeerOptions {
    enum class Mode { kServe, kConnect };
    Mode mode = Mode::kServe;
    std::string pipeName; // connect: the server's short name
    std::string launch;   // serve: command started once the pipe exists, "{pipe}" replaced
    bool hex = false;     // input lines are hex bytes; every message is printed as hex
    bool stay = false;    // at the end of input, wait for the peer to hang up
    bool quiet = false;   // print received messages only
    bool help = false;    // --help: print the usage text and do nothing else
    bool version = false; // --version: print the versions and the DLL's fingerprint
};

extern const char kPeerUsage[];

// Reads the arguments after the program name. Returns false with a one-line reason in *error
// when they make no command.
bool ParsePeerOptions(const std::vector<std::string>& args, PeerOptions* options,
                      std::string* error);

// The --launch command with every "{pipe}" replaced by the pipe's short name.
std::string LaunchCommandLine(const PeerOptions& options, const std::string& pipeName);
