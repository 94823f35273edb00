// A loadable module with its own copy of the engine, as a plug-in has: it runs a request
// or leaves a timer behind, and is then unloaded by the test.
#include "nms/timer/timer.h"
#include "platform/win32/windef.h"
#include "platform/winsock/winsock.h"
#include "snmplib/coder/snmp_coder.h"
#include "snmplib/engine/snmp_engine.h"

namespace {

void FreeResponse(LONG, SnmpTarget*, SnmpRequestContext*, SnmpPdu* response, DWORD_PTR answered) {
    if (response != nullptr) {
        *reinterpret_cast<int*>(answered) += 1;
        snmp_pdu_free(response);
    }
}

LONG Ignore(HWND, UINT, LONG, DWORD, DWORD_PTR) {
    return 0;
}

}  // namespace

// A GET of sysName.0 from address:161 with community "public"; 0 when it was answered.
extern "C" ZENT_EXPORT LONG ZentModuleAnsweredGet(const char* address) {
    SnmpEndpoint endpoint{};
    endpoint.mode = SNMP_MODE_BLOCKING;
    endpoint.kind = SNMP_ENDPOINT_UDP;
    endpoint.startup = 1;
    if (nms_snmp_open(&endpoint) != NMS_SNMP_OK)
        return -1;
    char community[] = "public";
    SnmpTarget target{};
    target.address = inet_addr(address);
    target.timeout = 2;
    target.retries = 1;
    target.communityKind = 2;
    target.community = reinterpret_cast<BYTE*>(community);
    target.communityLength = 6;
    SnmpPdu* request = nullptr;
    nms_snmp_make_request(SNMP_PDU_GET, nullptr, &request);
    nms_snmp_add_var(request, "1.3.6.1.2.1.1.5.0", nullptr);
    int answered = 0;
    SnmpCallback callback{&FreeResponse, reinterpret_cast<DWORD_PTR>(&answered)};
    LONG status = nms_snmp_request(&endpoint, &target, request, &callback);
    nms_snmp_free_pdu(request);
    nms_snmp_close(&endpoint);
    WSACleanup();
    return status == NMS_SNMP_OK && answered == 1 ? 0 : (status != 0 ? status : -2);
}

// Starts the timer service with a timer that is never cancelled.
extern "C" ZENT_EXPORT LONG ZentModuleLeaveATimer() {
    return nms_timer_create(nullptr, 0, 500, &Ignore, 0, 0);
}

// This copy of the engine's next request id.
extern "C" ZENT_EXPORT LONG ZentModuleNextRequestId() {
    return nms_snmp_next_request_id();
}
