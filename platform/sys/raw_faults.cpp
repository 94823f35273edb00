/*
 * Keeps one fault slot per kind of raw call, all guarded by one mutex. Arming a slot sets a window
 * of call numbers and restarts its count; TakeFault then counts each call and reports whether it
 * falls inside. g_armed summarises the slots for a lock-free check, so it is recomputed whenever
 * they change.
 */
#include <array>
#include <mutex>

#include "platform/sys/raw_faults.h"

namespace zent_raw {

std::atomic<bool> g_armed{false};

namespace {

// Watch must stay the last enumerator, or the array would be too short for the kinds after it.
constexpr std::size_t kKinds = static_cast<std::size_t>(ZentRawCall::Watch) + 1;

struct Fault {
    bool armed = false;
    int error = 0;
    long first = 0;  // the first failing call, counted from 1 at arming
    long last = 0;   // the last failing call
    long seen = 0;   // calls made since arming
};

std::mutex g_mutex;
std::array<Fault, kKinds> g_faults;

void UpdateArmed() {
    bool any = false;
    for (const Fault& fault : g_faults) {
        any = any || fault.armed;
    }
    g_armed.store(any, std::memory_order_relaxed);
}

}  // namespace

bool TakeFault(ZentRawCall call, int* error) {
    std::lock_guard lock(g_mutex);
    Fault& fault = g_faults[static_cast<std::size_t>(call)];
    if (!fault.armed) {
        return false;
    }
    // Counted before the window is tested, so calls that run as usual are included too.
    const long number = ++fault.seen;
    if (number < fault.first || number > fault.last) {
        return false;
    }
    *error = fault.error;
    return true;
}

}  // namespace zent_raw

void ZentFailRawCall(ZentRawCall call, int error, int nth, int times) {
    std::lock_guard lock(zent_raw::g_mutex);
    zent_raw::Fault& fault = zent_raw::g_faults[static_cast<std::size_t>(call)];
    fault.armed = true;
    fault.error = error;
    fault.first = nth < 1 ? 1 : nth;
    // With nth 3 and times 2 the window is calls 3 to 4. With times 0 last falls below first, so
    // calls are counted but none fails.
    fault.last = times < 1 ? fault.first - 1 : fault.first + times - 1;
    fault.seen = 0;
    zent_raw::UpdateArmed();
}

long ZentRawCallsSeen(ZentRawCall call) {
    std::lock_guard lock(zent_raw::g_mutex);
    const zent_raw::Fault& fault = zent_raw::g_faults[static_cast<std::size_t>(call)];
    return fault.armed ? fault.seen : 0;
}

void ZentClearRawFaults() {
    std::lock_guard lock(zent_raw::g_mutex);
    zent_raw::g_faults.fill(zent_raw::Fault{});
    zent_raw::UpdateArmed();
}
