#include "snmplib/engine/snmp_engine_startup.h"

#include "nms/settings/config.h"
#include "platform/winsock/winsock.h"
#include "snmplib/engine/snmp_endpoint.h"
#include "snmplib/text/snmp_engine_status.h"

namespace {

LONG g_startups = 0;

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
    for (; g_startups > 0; --g_startups)
        WSACleanup();
}

LONG nms_snmp_startup_count() noexcept {
    return g_startups;
}
