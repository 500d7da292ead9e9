#include "PeerRegistry.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "CrashReport.h"
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    CrashReport::Install();
#endif
    int peerCode = 0;
    if (RunPeerIfAsked(argc, argv, &peerCode))
        return peerCode;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
