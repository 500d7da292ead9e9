#include "pipe/VerifyGreeting.h"
#include "transport/PipeMessageSource.h"
#include "win32/UniqueEvent.h"

GreetingCheck::Verdict VerifyGreeting(HANDLE pipe, CSymmetryCrypt* cipher, HANDLE stop) {
    const UniqueEvent event = UniqueEvent::Manual();
    if (!event.Valid())
        return GreetingCheck::Verdict::kNoGreeting;
    PipeMessageSource source(pipe, event.Get(), stop, kGreetingReadTimeoutMs);
    return GreetingCheck::Judge(source, cipher);
}
