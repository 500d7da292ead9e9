#pragma once
#include <string>
#include <vector>

// A test executable can run a second copy of itself as a peer process: the copy is started with
// "--vexlor-peer NAME ARGS...", and main runs the peer registered under NAME instead of the tests.
using PeerMain = int (*)(const std::vector<std::string>& args);

// Registers a peer at static initialisation: static PeerRegistration reg("echo", &EchoPeer);
class PeerRegistration {
  public:
    PeerRegistration(const char* name, PeerMain main);
};

// When argv asks for a peer, runs it and stores its exit code in *code; false otherwise.
bool RunPeerIfAsked(int argc, char** argv, int* code);
