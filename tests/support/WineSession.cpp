// Keeps a wine session alive while a test run lasts.
//   hold NAME  waits (an hour at most) until NAME is signalled
//   wait NAME  returns once a holder has created NAME (30 s at most)
//   stop NAME  signals NAME
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const char* mode = argv[1];
    const char* name = argv[2];
    if (std::strcmp(mode, "hold") == 0) {
        HANDLE end = CreateEventA(nullptr, TRUE, FALSE, name);
        if (!end)
            return 1;
        WaitForSingleObject(end, 3600 * 1000);
        CloseHandle(end);
        return 0;
    }
    if (std::strcmp(mode, "wait") == 0) {
        for (int i = 0; i < 300; ++i) {
            if (HANDLE end = OpenEventA(SYNCHRONIZE, FALSE, name)) {
                CloseHandle(end);
                return 0;
            }
            Sleep(100);
        }
        std::fprintf(stderr, "no wine session holder appeared\n");
        return 1;
    }
    if (std::strcmp(mode, "stop") == 0) {
        HANDLE end = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
        if (end) {
            SetEvent(end);
            CloseHandle(end);
        }
        return 0;
    }
    return 2;
}
