#include "bench/engine/netsnmp_get.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace enginebench {

struct NetSnmpSession {
    void* handle;
};

NetSnmpSession* netsnmp_open(const std::string& address, const std::string& community) {
    static bool initialised = false;
    if (!initialised) {
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_LOAD_HOST_FILES, 1);
        init_snmp("zent-engine-bench");
        initialised = true;
    }
    netsnmp_session session;
    snmp_sess_init(&session);
    std::string peer = "udp:" + address + ":161";
    session.peername = const_cast<char*>(peer.c_str());
    session.version = SNMP_VERSION_1;
    session.community = reinterpret_cast<u_char*>(const_cast<char*>(community.c_str()));
    session.community_len = community.size();
    session.timeout = 2000000;
    session.retries = 1;
    void* handle = snmp_sess_open(&session);
    if (handle == nullptr)
        return nullptr;
    return new NetSnmpSession{handle};
}

void netsnmp_close(NetSnmpSession* session) {
    if (session == nullptr)
        return;
    snmp_sess_close(session->handle);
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
