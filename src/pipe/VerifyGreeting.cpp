#include "pipe/VerifyGreeting.h"
#include "pipe/CPipeServer.h"
#include "pipe/GreetingCheck.h"
#include "transport/PipeMessageSource.h"
#include "win32/UniqueEvent.h"

bool VerifyGreeting(CSymmetryCrypt* cipher, HANDLE stop) {
    const HANDLE pipe = g_hServerPipe;
    const UniqueEvent event = UniqueEvent::Manual();
    if (!event.Valid())
        return false;
    PipeMessageSource source(pipe, event.Get(), stop, kGreetingReadTimeoutMs);
    return GreetingCheck::Run(source, cipher);
}
