#pragma once

// A property that does not hold ends the run like a crash, so libFuzzer keeps the input.
void Require(bool ok, const char* what);
