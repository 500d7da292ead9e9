/*
 * Keeps a process-wide map from names to peer functions, filled by registrations and searched when
 * the command line asks for one.
 */
#include "PeerRegistry.h"

#include <cstring>
#include <map>

namespace {

constexpr char kPeerFlag[] = "--vexlor-peer";

std::map<std::string, PeerMain>& Peers() {
    // Built on first use, so registrations work whatever order static initialisation takes.
    static std::map<std::string, PeerMain> peers;
    return peers;
}

} // namespace

PeerRegistration::PeerRegistration(const char* name, PeerMain main) {
    Peers()[name] = main;
}

bool RunPeerIfAsked(int argc, char** argv, int* code) {
    if (argc < 3 || std::strcmp(argv[1], kPeerFlag) != 0)
        return false;
    // An unknown name still counts as handled, with exit code 99.
    const auto peer = Peers().find(argv[2]);
    *code =
        peer == Peers().end() ? 99 : peer->second(std::vector<std::string>(argv + 3, argv + argc));
    return true;
}
