/*
 * Converts between the tests' PduView and SNMPv1 wire bytes by way of Net-SNMP, in both
 * directions. Decoding parses a message into a netsnmp_pdu, checks its version and copies fields
 * and variables out; encoding fills a netsnmp_pdu from the view, has snmp_build serialise it and
 * copies out the used part of the buffer. Both directions use a session on the stack that is
 * initialised but not opened, so no socket is involved. Each call frees its own PDU, and results
 * leave in standard containers that hold no pointer into library memory.
 */
#include "tests/snmplib/coder/netsnmp_reference.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <cstring>

namespace codertest {

namespace {

// The library's oid can be wider than 32 bits, so each arc is narrowed to the width the view uses.
std::vector<uint32_t> components(const oid* list, size_t count) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<uint32_t>(list[i]));
    }
    return out;
}

std::vector<oid> to_oids(const std::vector<uint32_t>& list) {
    return std::vector<oid>(list.begin(), list.end());
}

// The session borrows the community's bytes rather than copying them, so the string must outlive
// every use of the session.
void init_session(netsnmp_session* session, const std::string& community) {
    snmp_sess_init(session);
    session->version = SNMP_VERSION_1;
    session->community = reinterpret_cast<u_char*>(const_cast<char*>(community.data()));
    session->community_len = community.size();
}

}  // namespace

bool netsnmp_decode(const std::vector<uint8_t>& message, PduView* view, std::string* community) {
    netsnmp_session session;
    init_session(&session, "");
    // Replaces the version set by init_session, so that the parser takes the version from the
    // message. Only then does the check of pdu->version below say something about the input.
    session.version = SNMP_DEFAULT_VERSION;
    // Allocated with calloc because snmp_free_pdu releases it with free, and zeroed so that its
    // pointers are null if parsing stops early.
    auto* pdu = static_cast<netsnmp_pdu*>(std::calloc(1, sizeof(netsnmp_pdu)));
    // snmp_parse wants writable bytes, and the caller's message is const.
    std::vector<uint8_t> copy = message;
    int rc = snmp_parse(nullptr, &session, pdu, copy.data(), copy.size());
    bool ok = rc == 0 && pdu->version == SNMP_VERSION_1;
    if (ok) {
        *view = PduView{};
        view->type = pdu->command;
        view->requestId = static_cast<int32_t>(pdu->reqid);
        view->errorStatus = static_cast<int32_t>(pdu->errstat);
        view->errorIndex = static_cast<int32_t>(pdu->errindex);
        if (pdu->command == SNMP_MSG_TRAP) {
            view->enterprise = components(pdu->enterprise, pdu->enterprise_length);
            view->agentAddress.assign(pdu->agent_addr, pdu->agent_addr + 4);
            view->genericTrap = static_cast<int32_t>(pdu->trap_type);
            view->specificTrap = static_cast<int32_t>(pdu->specific_type);
            view->timeStamp = static_cast<uint32_t>(pdu->time);
            // Our view keeps request fields of a trap at 0, as our decoder does.
            view->requestId = 0;
            view->errorStatus = 0;
            view->errorIndex = 0;
        }
        community->assign(reinterpret_cast<const char*>(pdu->community), pdu->community_len);
        // Stops after the first type the view cannot show. By then the view and the community are
        // partly filled, so callers must not use them when the result is false.
        for (netsnmp_variable_list* v = pdu->variables; ok && v != nullptr; v = v->next_variable) {
            BindingView b;
            b.name = components(v->name, v->name_length);
            b.type = v->type;
            switch (v->type) {
                case ASN_INTEGER:
                    // The library stores integers as long; going through int32_t keeps the sign,
                    // so -1 stays -1.
                    b.number = static_cast<int32_t>(*v->val.integer);
                    break;
                case ASN_COUNTER:
                case ASN_GAUGE:
                case ASN_TIMETICKS:
                    // Going through uint32_t keeps the top bit as magnitude: 0xFFFFFFFF becomes
                    // 4294967295, not -1.
                    b.number = static_cast<uint32_t>(*v->val.integer);
                    break;
                case ASN_OBJECT_ID:
                    // val_len counts bytes, not arcs: with an 8-byte oid, 64 bytes are 8 arcs.
                    b.oid = components(v->val.objid, v->val_len / sizeof(oid));
                    break;
                case ASN_NULL:
                    break;
                case ASN_OCTET_STR:
                case ASN_IPADDRESS:
                case ASN_OPAQUE:
                    b.bytes.assign(v->val.string, v->val.string + v->val_len);
                    break;
                default:
                    ok = false;
                    break;
            }
            view->bindings.push_back(b);
        }
    }
    snmp_free_pdu(pdu);
    return ok;
}

std::vector<uint8_t> netsnmp_encode(const PduView& view, const std::string& community) {
    netsnmp_session session;
    init_session(&session, community);
    netsnmp_pdu* pdu = snmp_pdu_create(view.type);
    pdu->version = SNMP_VERSION_1;
    pdu->reqid = view.requestId;
    pdu->errstat = view.errorStatus;
    pdu->errindex = view.errorIndex;
    // The library takes the session's community for requests only; a response carries
    // the PDU's own.
    pdu->community = static_cast<u_char*>(std::malloc(community.size() + 1));
    std::memcpy(pdu->community, community.c_str(), community.size() + 1);
    pdu->community_len = community.size();
    if (view.type == SNMP_MSG_TRAP) {
        std::vector<oid> enterprise = to_oids(view.enterprise);
        pdu->enterprise = static_cast<oid*>(std::malloc(enterprise.size() * sizeof(oid)));
        std::memcpy(pdu->enterprise, enterprise.data(), enterprise.size() * sizeof(oid));
        pdu->enterprise_length = enterprise.size();
        // Reads four bytes whatever the vector's size, so a trap's view must carry a full agent
        // address.
        std::memcpy(pdu->agent_addr, view.agentAddress.data(), 4);
        pdu->trap_type = view.genericTrap;
        pdu->specific_type = view.specificTrap;
        pdu->time = view.timeStamp;
    }
    for (const BindingView& b : view.bindings) {
        std::vector<oid> name = to_oids(b.name);
        // The library reads integer values through a pointer to long, so the number needs a
        // variable of that type. The library copies name and value when the variable is added, so
        // these locals may end with the iteration.
        long number = static_cast<long>(b.number);
        std::vector<oid> value = to_oids(b.oid);
        const void* data = nullptr;
        size_t length = 0;
        switch (b.type) {
            case ASN_INTEGER:
            case ASN_COUNTER:
            case ASN_GAUGE:
            case ASN_TIMETICKS:
                data = &number;
                length = sizeof number;
                break;
            case ASN_OBJECT_ID:
                data = value.data();
                length = value.size() * sizeof(oid);
                break;
            case ASN_NULL:
                break;
            default:
                data = b.bytes.data();
                length = b.bytes.size();
                break;
        }
        snmp_pdu_add_variable(pdu, name.data(), name.size(), static_cast<u_char>(b.type), data,
                              length);
    }
    size_t size = 4096;
    size_t offset = 0;
    // snmp_build may reallocate the buffer and then updates both buffer and size, so the block
    // must come from malloc and both must be read again afterwards.
    auto* buffer = static_cast<u_char*>(std::malloc(size));
    std::vector<uint8_t> out;
    if (snmp_build(&buffer, &size, &offset, &session, pdu) == 0) {
        // The library writes backwards from the end of the buffer when reverse encoding
        // is on, forwards from its start otherwise; offset is the length either way.
        if (netsnmp_ds_get_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_REVERSE_ENCODE)) {
            // With a size of 4096 and an offset of 38, the message fills bytes 4058 to 4095.
            out.assign(buffer + size - offset, buffer + size);
        } else {
            out.assign(buffer, buffer + offset);
        }
    }
    std::free(buffer);
    snmp_free_pdu(pdu);
    return out;
}

}  // namespace codertest
