// Keeps a wine session alive while a test run lasts.
//   hold NAME  waits (an hour at most) until NAME is signalled, with a window of its own
//   wait NAME  returns once a holder has created NAME (30 s at most)
//   stop NAME  signals NAME
#include "MessagePump.h"
#include "win32/HiddenWindow.h"
#include "win32/UniqueEvent.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const char* mode = argv[1];
    const char* name = argv[2];
    if (std::strcmp(mode, "hold") == 0) {
        // Wine's desktop process starts with the first process of the session that needs it and
        // keeps that process's standard error (under ctest, a test's output pipe, which ctest
        // then waits on) until no process has been on the desktop for a second. The holder's
        // window comes first and stays: the desktop writes to the holder's log and lasts as
        // long as the session.
        HiddenWindow window;
        if (!window.Create("VexlorWineSession", &DefWindowProcA, nullptr,
                           HiddenWindow::Earlier::kKeep))
            return 1;
        const UniqueEvent end = UniqueEvent::Manual(name);
        if (!end.Valid())
            return 1;
        // Pumps meanwhile: nobody who sends to the window waits on the holder.
        PumpUntil([&] { return end.Wait(0); }, 3600 * 1000);
        return 0;
    }
    if (std::strcmp(mode, "wait") == 0) {
        for (int i = 0; i < 300; ++i) {
            if (UniqueEvent::Open(name, SYNCHRONIZE).Valid())
                return 0;
            Sleep(100);
        }
        std::fprintf(stderr, "no wine session holder appeared\n");
        return 1;
    }
    if (std::strcmp(mode, "stop") == 0) {
        UniqueEvent::Open(name, EVENT_MODIFY_STATE).Set();
        return 0;
    }
    return 2;
}
