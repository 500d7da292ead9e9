// Reads standard input on a thread of its own and hands each line, without its line end, to a
// LineQueue; ends the queue at the end of input. The thread reads the handle directly, not
// through the C runtime, so a read still blocked when the program exits holds no lock that
// the exit needs.
#pragma once
#include "LineQueue.h"

#include <memory>

void StartStdinReader(std::shared_ptr<LineQueue> queue);
