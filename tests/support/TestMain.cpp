#include "PeerRegistry.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    int peerCode = 0;
    if (RunPeerIfAsked(argc, argv, &peerCode))
        return peerCode;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
