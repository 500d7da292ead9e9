/*
 * Waits for a connection attempt to be reported, pumping messages meanwhile.
 */
#include "HostEndpoint.h"
#include "MessagePump.h"

bool HostEndpoint::AwaitOutcome(DWORD timeoutMs) {
    PumpUntil(
        [this] {
            return log_.Count(HostEventLog::kConnected) + log_.Count(HostEventLog::kConnectFailed) >
                   0;
        },
        timeoutMs);
    // A timeout and a reported failure both give false.
    return log_.Count(HostEventLog::kConnected) > 0;
}
