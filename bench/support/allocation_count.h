// Counts the process's heap allocations, so that a benchmark can say how many blocks one
// exchange asks of the allocator. Linking allocation_count.cpp into a benchmark replaces
// the global operator new and the C allocator's malloc, calloc and realloc with counting
// ones (our coder and Net-SNMP allocate with malloc, the rest of our library with new);
// every library the program loads, the plug-ins included, then allocates through them.
// A sanitized build links allocation_uncounted.cpp instead, as its run-time owns those
// names.
#pragma once

#include <cstdint>

namespace benchsupport {

// Whether this program counts its allocations.
bool allocations_counted();

// Allocations since the process began, from every thread: operator new in every form,
// malloc, calloc, and realloc of a null block.
std::uint64_t allocations_now();

}  // namespace benchsupport
