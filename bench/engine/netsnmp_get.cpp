#include "bench/engine/netsnmp_get.h"

#include "bench/support/netsnmp_session.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace enginebench {

struct NetSnmpSession {
    void* handle;
};

NetSnmpSession* netsnmp_open(const std::string& address, const std::string& community) {
    void* handle = benchsupport::netsnmp_session_open(address, community, 2000000, 1);
    return handle == nullptr ? nullptr : new NetSnmpSession{handle};
}

void netsnmp_close(NetSnmpSession* session) {
    if (session == nullptr)
        return;
    benchsupport::netsnmp_session_close(session->handle);
    delete session;
}

bool netsnmp_get(NetSnmpSession* session, const std::string& oidText) {
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
    oid name[MAX_OID_LEN];
    size_t length = MAX_OID_LEN;
    if (!read_objid(oidText.c_str(), name, &length)) {
        snmp_free_pdu(pdu);
        return false;
    }
    snmp_add_null_var(pdu, name, length);
    netsnmp_pdu* response = nullptr;
    int status = snmp_sess_synch_response(session->handle, pdu, &response);
    bool ok =
        status == STAT_SUCCESS && response != nullptr && response->errstat == SNMP_ERR_NOERROR;
    if (response != nullptr)
        snmp_free_pdu(response);
    return ok;
}

}  // namespace enginebench
