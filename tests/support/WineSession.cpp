// Keeps a wine session alive while a test run lasts.
//   hold NAME  waits (an hour at most) until NAME is signalled
//   wait NAME  returns once a holder has created NAME (30 s at most)
//   stop NAME  signals NAME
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
        const UniqueEvent end = UniqueEvent::Manual(name);
        if (!end.Valid())
            return 1;
        end.Wait(3600 * 1000);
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
