#pragma once
#include <windows.h>

// Wine can crash (SIGSEGV in its signal handler) or hang a process that ends while one of its
// threads is still starting or ending. GoogleTest starts such a thread, a watcher, for every
// thread that touches its per-thread state, the main thread's at the first test; a short test
// ends before it has started. So a test program lets its threads settle before it ends.
class ThreadSettle {
  public:
    // Waits up to ms until no thread of the process is still starting or ending (every thread
    // but the first has run the thread-attach callbacks and not the detach ones). False, after
    // a line on the standard error, when some still is.
    static bool Wait(DWORD ms);
};
