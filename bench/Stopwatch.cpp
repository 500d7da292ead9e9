/*
 * Reads elapsed time from the steady clock, so changes to the system time cannot skew it.
 */
#include "Stopwatch.h"

Stopwatch::Stopwatch() : start_(std::chrono::steady_clock::now()) {}

void Stopwatch::Restart() {
    start_ = std::chrono::steady_clock::now();
}

double Stopwatch::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}
