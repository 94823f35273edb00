/*
 * Keeps one pending fault for each kind of socket call, shared by all threads under one mutex;
 * each successful ZentTakeSocketFault uses up one count.
 */
#include "platform/winsock/winsock_faults.h"

#include <mutex>

#include "platform/winsock/winsock_internal.h"

namespace {

// Must cover every ZentSocketCall value, because the value is the index into g_faults.
constexpr int kCalls = 5;

struct Fault {
    int error = 0;
    int remaining = 0;
};

std::mutex g_mutex;
Fault g_faults[kCalls];

}  // namespace

// A count of 0 or less disarms the call.
void ZentInjectSocketFault(ZentSocketCall call, int wsaError, int count) {
    std::lock_guard lock(g_mutex);
    g_faults[static_cast<int>(call)] = Fault{wsaError, count < 0 ? 0 : count};
}

void ZentClearSocketFaults() {
    std::lock_guard lock(g_mutex);
    for (auto& fault : g_faults) {
        fault = Fault{};
    }
}

bool ZentTakeSocketFault(ZentSocketCall call, int* wsaError) {
    std::lock_guard lock(g_mutex);
    Fault& fault = g_faults[static_cast<int>(call)];
    // Here `*wsaError` stays unwritten.
    if (fault.remaining <= 0) {
        return false;
    }
    --fault.remaining;
    *wsaError = fault.error;
    return true;
}
