#pragma once
#include <fuzzer/FuzzedDataProvider.h>

// Feeds the cipher's random draws from the fuzz input while an instance lives, so a finding
// replays exactly. One at a time: the cipher takes a plain function.
class InputDraws {
  public:
    explicit InputDraws(FuzzedDataProvider& input);
    ~InputDraws();
    InputDraws(const InputDraws&) = delete;
    InputDraws& operator=(const InputDraws&) = delete;

    // A draw like the runtime's rand: 0 to 0x7FFF; 0 once the input is used up.
    static int Draw();

  private:
    static FuzzedDataProvider* input_;
};
