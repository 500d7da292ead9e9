#pragma once
#include "IBenchPart.h"

// What the channel does for each message beyond the raw+hop anchor because a behaviour asks for
// it, each timed alone in a loop, in nanoseconds per message: the reader's check that the
// delivery window still exists before each post (on a thread other than the window's, as the
// reader makes it), the queue budget's take and give around each post, the key block built and
// wiped for each frame, and DefWindowProcA, to which the delivery window hands each message on.
class MessageCostBench : public IBenchPart {
  public:
    static constexpr const char* kGroup = "per message";
    static constexpr const char* kWindowCheck = "window check before a post (IsWindow)";
    static constexpr const char* kBudget = "queue budget take and give";
    static constexpr const char* kKeyBlock = "key block built and wiped";
    static constexpr const char* kDefWindowProc = "DefWindowProcA after a delivery";

    bool RunOnce(BenchTable& table, bool record) override;
};
