/*
 * Opens and closes Net-SNMP single-session handles, doing the library's start-up once on the way
 * to the first open.
 */
#include "bench/support/netsnmp_session.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace benchsupport {

void* netsnmp_session_open(const std::string& address, const std::string& community,
                           long timeoutMicroseconds, int retries) {
    // A local static is initialised once even when threads race to it. The option has to be set
    // before init_snmp, which reads the configuration.
    static const bool initialised = [] {
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_LOAD_HOST_FILES, 1);
        init_snmp("zent-bench");
        return true;
    }();
    (void)initialised;
    netsnmp_session settings;
    snmp_sess_init(&settings);
    std::string peer = "udp:" + address + ":161";
    // The casts and the local peer string are sound because snmp_sess_open copies the settings
    // into its own session.
    settings.peername = const_cast<char*>(peer.c_str());
    settings.version = SNMP_VERSION_1;
    settings.community = reinterpret_cast<u_char*>(const_cast<char*>(community.c_str()));
    settings.community_len = community.size();
    settings.timeout = timeoutMicroseconds;
    settings.retries = retries;
    return snmp_sess_open(&settings);
}

void netsnmp_session_close(void* session) {
    if (session != nullptr) {
        snmp_sess_close(session);
    }
}

}  // namespace benchsupport
