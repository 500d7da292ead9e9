#include "PeerRegistry.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "CrashReport.h"
#include "ThreadSettle.h"
#endif

namespace {

int Finish(int code) {
#ifdef _WIN32
    // Long enough for any thread to start or end on a busy machine.
    ThreadSettle::Wait(10000);
#endif
    return code;
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    CrashReport::Install();
#endif
    int peerCode = 0;
    if (RunPeerIfAsked(argc, argv, &peerCode))
        return Finish(peerCode);
    ::testing::InitGoogleTest(&argc, argv);
    return Finish(RUN_ALL_TESTS());
}
