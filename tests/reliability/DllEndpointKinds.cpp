#include "ClientObjectEndpoint.h"
#include "HostEndpoint.h"
#include "ServerObjectEndpoint.h"

namespace {

// Loaded once, by the thread that runs the tests, and kept until the process ends.
ProcMsgLibrary& Library() {
    static ProcMsgLibrary library;
    return library;
}

} // namespace

const std::vector<HostEndpointKind>& HostEndpointKinds() {
    static const std::vector<HostEndpointKind> kinds = {
        {"ServerObject",
         [] { return std::unique_ptr<HostEndpoint>(new ServerObjectEndpoint(Library())); }},
        {"ClientObject",
         [] { return std::unique_ptr<HostEndpoint>(new ClientObjectEndpoint(Library())); }},
    };
    return kinds;
}
