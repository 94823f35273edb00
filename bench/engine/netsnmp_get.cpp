/*
 * Sends one GET on an already open session and reduces the outcome to true or false. The session
 * travels as a void pointer, so callers need none of Net-SNMP's types.
 */
#include "bench/engine/netsnmp_get.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace enginebench {

bool netsnmp_get(void* session, const std::string& oidText) {
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
    oid name[MAX_OID_LEN];
    size_t length = MAX_OID_LEN;
    if (!read_objid(oidText.c_str(), name, &length)) {
        snmp_free_pdu(pdu);
        return false;
    }
    snmp_add_null_var(pdu, name, length);
    netsnmp_pdu* response = nullptr;
    // From here the library owns the request PDU, so only the response is freed below.
    // STAT_SUCCESS just means that a reply came; `errstat` tells whether the agent reported an
    // error in it.
    int status = snmp_sess_synch_response(session, pdu, &response);
    bool ok =
        status == STAT_SUCCESS && response != nullptr && response->errstat == SNMP_ERR_NOERROR;
    if (response != nullptr)
        snmp_free_pdu(response);
    return ok;
}

}  // namespace enginebench
