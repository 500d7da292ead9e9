#pragma once
#include <chrono>

// Elapsed wall time from construction or the last Restart.
class Stopwatch {
  public:
    Stopwatch();
    void Restart();
    double Seconds() const;

  private:
    std::chrono::steady_clock::time_point start_;
};
