/*
 * Routes the cipher's draws through one static pointer, which the living instance sets and clears.
 */
#include "InputDraws.h"

FuzzedDataProvider* InputDraws::input_ = nullptr;

InputDraws::InputDraws(FuzzedDataProvider& input) {
    input_ = &input;
}

InputDraws::~InputDraws() {
    input_ = nullptr;
}

int InputDraws::Draw() {
    return input_ ? input_->ConsumeIntegralInRange<int>(0, 0x7FFF) : 0;
}
