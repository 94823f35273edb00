#include "bench/probe/netsnmp_session_get.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace probebench {

bool netsnmp_session_get(const std::string& address, const std::string& community,
                         const std::string& oidText, std::string* value) {
    // The library's one-time start-up is not part of a GET.
    static const bool initialised = [] {
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_LOAD_HOST_FILES, 1);
        init_snmp("zent-probe-bench");
        return true;
    }();
    (void)initialised;
    netsnmp_session settings;
    snmp_sess_init(&settings);
    std::string peer = "udp:" + address + ":161";
    settings.peername = const_cast<char*>(peer.c_str());
    settings.version = SNMP_VERSION_1;
    settings.community = reinterpret_cast<u_char*>(const_cast<char*>(community.c_str()));
    settings.community_len = community.size();
    settings.timeout = 10000000;
    settings.retries = 3;
    void* session = snmp_sess_open(&settings);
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
        snmp_free_pdu(pdu);
    }
    snmp_sess_close(session);
    return ok;
}

}  // namespace probebench
