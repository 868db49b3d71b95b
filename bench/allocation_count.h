// Heap allocations made by the program so far, counted by its operator new.
#pragma once

#include <cstddef>

namespace kavri::bench {

size_t allocationCount();

} // namespace kavri::bench
