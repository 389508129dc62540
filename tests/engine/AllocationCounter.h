// Counts the program's operator new calls while counting is switched on (the
// replacement operators live in AllocationCounter.cpp).
#pragma once

namespace enginetest {

void startCountingAllocations();
// Stops counting and returns the calls since the start.
long stopCountingAllocations();

} // namespace enginetest
