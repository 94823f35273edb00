/*
 * Walks the columns in step: each exchange sends the last name kept for each column, and the names
 * answered go into the next request. The column bases stay unchanged, to tell when an answer has
 * left its column. The exchange that yields no row ends the walk, so 3 rows take 4 exchanges.
 */
#include "bench/orvik/netsnmp_table.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace orvikbench {

int netsnmp_read_table(void* session, const std::vector<std::string>& columns, int* exchanges) {
    struct Name {
        oid parts[MAX_OID_LEN];
        size_t length;
    };
    std::vector<Name> bases(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        bases[i].length = MAX_OID_LEN;
        if (!read_objid(columns[i].c_str(), bases[i].parts, &bases[i].length))
            return -1;
    }
    std::vector<Name> next = bases;
    std::vector<bool> open(columns.size(), true);
    int rows = 0;
    *exchanges = 0;
    char text[1024];
    for (;;) {
        netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GETNEXT);
        for (size_t i = 0; i < next.size(); ++i)
            snmp_add_null_var(pdu, next[i].parts, next[i].length);
        netsnmp_pdu* response = nullptr;
        const int status = snmp_sess_synch_response(session, pdu, &response);
        ++*exchanges;
        if (status != STAT_SUCCESS || response == nullptr) {
            if (response != nullptr)
                snmp_free_pdu(response);
            return -1;
        }
        bool any = false;
        size_t i = 0;
        // SNMPv1 answers a GETNEXT past the last object with an error status; any then stays false
        // and the walk ends with the rows counted so far.
        if (response->errstat == SNMP_ERR_NOERROR) {
            for (netsnmp_variable_list* v = response->variables; v && i < next.size();
                 v = v->next_variable, ++i) {
                const bool under = v->name_length > bases[i].length &&
                                   snmp_oid_compare(v->name, bases[i].length, bases[i].parts,
                                                    bases[i].length) == 0;
                // A column once left stays closed, but its old name is still sent, so answer
                // positions keep matching columns.
                open[i] = open[i] && under;
                if (!open[i])
                    continue;
                any = true;
                snprint_value(text, sizeof text, v->name, v->name_length, v);
                // The name belongs to the response, so it is copied before that is freed.
                memcpy(next[i].parts, v->name, v->name_length * sizeof(oid));
                next[i].length = v->name_length;
            }
        }
        snmp_free_pdu(response);
        if (!any)
            return rows;
        ++rows;
    }
}

}  // namespace orvikbench
