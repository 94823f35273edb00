// The state behind fault_injection.h, as the raw calls read it. Internal to the platform.
#pragma once

#include <atomic>

#include "platform/sys/fault_injection.h"

namespace zent_raw {

// True while any fault is armed; read on every raw call, so kept to one relaxed load.
extern std::atomic<bool> g_armed;

// Counts this call of `call` and takes the fault due for it, if any: true with *error set.
bool TakeFault(ZentRawCall call, int* error);

inline bool Failing(ZentRawCall call, int* error) {
    return g_armed.load(std::memory_order_relaxed) && TakeFault(call, error);
}

}  // namespace zent_raw
