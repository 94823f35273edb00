/*
 * Builds a 32-bit millisecond count from the monotonic clock plus an offset, or returns a stored
 * value while a flag is set. Three process-wide atomics hold that state, so readers and the
 * functions that change it need no lock.
 */
#include "platform/win32/tick.h"

#include <atomic>
#include <ctime>

namespace {

std::atomic<bool> g_frozen{false};
std::atomic<DWORD> g_frozenValue{0};
std::atomic<DWORD> g_offset{0};

DWORD MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);  // wraps like the platform's 32-bit count
}

}  // namespace

DWORD GetTickCount() {
    if (g_frozen.load(std::memory_order_acquire)) {
        return g_frozenValue.load(std::memory_order_acquire);
    }
    return MonotonicMilliseconds() + g_offset.load(std::memory_order_acquire);
}

void ZentFreezeTickCount(DWORD value) {
    // The value goes in before the flag: a reader that sees this call's flag then also sees its
    // value, not one left from before.
    g_frozenValue.store(value, std::memory_order_release);
    g_frozen.store(true, std::memory_order_release);
}

void ZentAdvanceTickCount(DWORD delta) {
    if (g_frozen.load(std::memory_order_acquire)) {
        g_frozenValue.fetch_add(delta, std::memory_order_acq_rel);
    } else {
        g_offset.fetch_add(delta, std::memory_order_acq_rel);
    }
}

void ZentThawTickCount() {
    g_frozen.store(false, std::memory_order_release);
    g_offset.store(0, std::memory_order_release);
}
