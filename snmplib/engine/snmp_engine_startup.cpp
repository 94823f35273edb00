#include "snmplib/engine/snmp_engine_startup.h"

#include <atomic>

#include "nms/settings/config.h"
#include "platform/winsock/winsock.h"
#include "snmplib/engine/snmp_endpoint.h"
#include "snmplib/text/snmp_engine_status.h"

namespace {

// Endpoints of several threads may open and close at once.
std::atomic<LONG> g_startups{0};

}  // namespace

LONG snmp_engine_startup() noexcept {
    // Only a start-up that succeeded is counted: the clean-up must not end more uses of
    // the library than were begun.
    if (nms_winsock_start() != NMS_OK)
        return NMS_SNMP_ERR_STARTUP;
    ++g_startups;
    return NMS_SNMP_OK;
}

void snmp_engine_cleanup_after_interruption() noexcept {
    // Each start-up taken out of the count is ended once, even when another thread takes
    // some at the same time.
    for (LONG n = g_startups.load(); n > 0; n = g_startups.load()) {
        if (g_startups.compare_exchange_weak(n, n - 1))
            WSACleanup();
    }
}

LONG nms_snmp_startup_count() noexcept {
    return g_startups;
}
