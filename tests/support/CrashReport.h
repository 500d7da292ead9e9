#pragma once

// A crash in a test program, on any thread, prints one line to the standard error: the exception
// code, the address, the module that holds it with the offset into it, and the thread; then the
// process ends at once with the exception code, whatever debugger the system names.
class CrashReport {
  public:
    static void Install();
};
