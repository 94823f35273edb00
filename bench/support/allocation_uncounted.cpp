// The sanitized build's stand-in for allocation_count.cpp: the sanitizer's run-time owns
// operator new and malloc, so nothing is counted.
#include "bench/support/allocation_count.h"

namespace benchsupport {

bool allocations_counted() {
    return false;
}

std::uint64_t allocations_now() {
    return 0;
}

}  // namespace benchsupport
