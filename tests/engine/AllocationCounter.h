// Counts the program's operator new calls while counting is switched on, and
// can make large requests fail (the replacement operators live in
// AllocationCounter.cpp).
#pragma once

#include <cstddef>

namespace enginetest {

void startCountingAllocations();
// Stops counting and returns the calls since the start.
long stopCountingAllocations();

// From now on requests of `bytes` or more fail (nothrow forms return null, the
// others throw std::bad_alloc); 0 lets every request through again.
void refuseAllocationsFrom(std::size_t bytes);
// Requests refused since the program started.
long refusedAllocations();

} // namespace enginetest
