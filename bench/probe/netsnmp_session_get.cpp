/*
 * Sends one GET over a session opened for this call alone and copies the octet string out of the
 * response. Once the session is open, both success and failure run on to the close at the end.
 * *value is written only on success.
 */
#include "bench/probe/netsnmp_session_get.h"

#include "bench/support/netsnmp_session.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace probebench {

bool netsnmp_session_get(const std::string& address, const std::string& community,
                         const std::string& oidText, std::string* value) {
    void* session = benchsupport::netsnmp_session_open(address, community, 10000000, 3);
    if (session == nullptr) {
        return false;
    }
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
    oid name[MAX_OID_LEN];
    size_t length = MAX_OID_LEN;
    bool ok = false;
    if (read_objid(oidText.c_str(), name, &length)) {
        snmp_add_null_var(pdu, name, length);
        netsnmp_pdu* response = nullptr;
        const int status = snmp_sess_synch_response(session, pdu, &response);
        // val is a union, so the type is checked before its string member is read.
        if (status == STAT_SUCCESS && response != nullptr &&
            response->errstat == SNMP_ERR_NOERROR && response->variables != nullptr &&
            response->variables->type == ASN_OCTET_STR) {
            value->assign(reinterpret_cast<const char*>(response->variables->val.string),
                          response->variables->val_len);
            ok = true;
        }
        if (response != nullptr) {
            snmp_free_pdu(response);
        }
    } else {
        // Sending hands the request over to the library, which frees it; this one was never sent,
        // so it is freed here.
        snmp_free_pdu(pdu);
    }
    benchsupport::netsnmp_session_close(session);
    return ok;
}

}  // namespace probebench
