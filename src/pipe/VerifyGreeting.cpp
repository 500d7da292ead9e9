#include "pipe/VerifyGreeting.h"
#include "pipe/GreetingCheck.h"
#include "transport/PipeMessageSource.h"

bool VerifyGreeting(HANDLE pipe, HANDLE event, CSymmetryCrypt* cipher, HANDLE stop) {
    PipeMessageSource source(pipe, event, stop, kGreetingReadTimeoutMs);
    return GreetingCheck::Run(source, cipher);
}
