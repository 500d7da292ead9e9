#include "VerifyGreeting.h"
#include "CPipeServer.h"
#include "GreetingCheck.h"
#include "PipeMessageSource.h"
#include "win32/UniqueEvent.h"

int32_t VerifyGreeting(CSymmetryCrypt* cipher, HANDLE stop) {
    const HANDLE pipe = g_hServerPipe;
    const UniqueEvent event = UniqueEvent::Manual();
    if (!event.Valid())
        return 0;
    PipeMessageSource source(pipe, event.Get(), stop, kGreetingReadTimeoutMs);
    return GreetingCheck::Run(source, cipher);
}
