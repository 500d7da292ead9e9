/*
 * Runs the greeting check over a live pipe, through a message source that lasts one call.
 */
#include "pipe/VerifyGreeting.h"
#include "transport/PipeMessageSource.h"

GreetingCheck::Verdict VerifyGreeting(HANDLE pipe, HANDLE event, CSymmetryCrypt* cipher,
                                      HANDLE stop) {
    PipeMessageSource source(pipe, event, stop, kGreetingReadTimeoutMs);
    return GreetingCheck::Judge(source, cipher);
}
