#include "VerifyGreeting.h"
#include "CPipeServer.h"
#include "GreetingCheck.h"
#include "PipeMessageSource.h"
#include "ScopedHandle.h"

int32_t VerifyGreeting(CSymmetryCrypt* cipher, HANDLE stop) {
    const HANDLE pipe = g_hServerPipe;
    const ScopedHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!event.Valid())
        return 0;
    PipeMessageSource source(pipe, event.Get(), stop, kGreetingReadTimeoutMs);
    return GreetingCheck::Run(source, cipher);
}
