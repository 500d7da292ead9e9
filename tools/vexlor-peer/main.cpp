// vexlor-peer: one end of the channel on the command line, for trying a host against a peer
// that does not exist yet. Run without arguments for its usage.
#include "LibraryVersion.h"
#include "PeerLoop.h"
#include "PeerOptions.h"
#include "VexlorProcMsgHelperVersion.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

int main(int argc, char** argv) {
    PeerOptions options;
    std::string error;
    if (!ParsePeerOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "vexlor-peer: %s\n\n%s", error.c_str(), kPeerUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kPeerUsage, stdout);
        return 0;
    }
    // Lines end in "\n" alone, wherever the output goes.
    _setmode(_fileno(stdout), _O_BINARY);
    if (options.version) {
        std::printf("vexlor-peer %s\n", VEXLOR_PROC_MSG_HELPER_VERSION_STRING);
        LibraryVersion library;
        if (!ReadLoadedLibraryVersion(&library, &error)) {
            std::fprintf(stderr, "vexlor-peer: %s\n", error.c_str());
            return 1;
        }
        std::printf("VexlorProcMsgHelper.dll %s %s\nfingerprint %s\n", library.version.c_str(),
                    library.path.c_str(), library.fingerprint.c_str());
        return 0;
    }
    return PeerLoop(options).Run();
}
