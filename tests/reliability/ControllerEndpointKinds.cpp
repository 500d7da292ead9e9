/*
 * Supplies the controller-level ends to the shared tests, which take their parameters from this
 * list.
 */
#include "ClientControllerEndpoint.h"
#include "HostEndpoint.h"
#include "ServerControllerEndpoint.h"

const std::vector<HostEndpointKind>& HostEndpointKinds() {
    // Built on the first call; each make() returns a new end.
    static const std::vector<HostEndpointKind> kinds = {
        {"ServerController",
         [] { return std::unique_ptr<HostEndpoint>(new ServerControllerEndpoint); }},
        {"ClientController",
         [] { return std::unique_ptr<HostEndpoint>(new ClientControllerEndpoint); }},
    };
    return kinds;
}
