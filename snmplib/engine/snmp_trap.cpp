/*
 * Builds SNMPv1 trap PDUs from a checked description and sends them as single UDP datagrams. The
 * two steps are separate so that the caller can add variables to the PDU in between. Sending
 * encodes the PDU with the target's community and uses the caller's socket directly, not the send
 * queue. No state is kept between calls.
 */
#include "snmplib/engine/snmp_trap.h"

#include <vector>

#include "snmplib/coder/snmp_coder.h"
#include "snmplib/engine/snmp_engine_exchange.h"
#include "snmplib/text/oid_text.h"
#include "snmplib/text/snmp_engine_status.h"

namespace {

constexpr LONG kEnterpriseSpecific = 6;

// The length decides, not a terminator: a non-null pointer with length 0 counts as no community.
bool HasCommunity(const SnmpTarget* target) {
    return target->community != nullptr && target->communityLength > 0;
}

}  // namespace

LONG nms_snmp_make_trap(const SnmpTrapDescription* description, SnmpPdu** pdu) noexcept {
    if (pdu == nullptr) {
        return NMS_SNMP_ERR_NO_TRAP_PDU;
    }
    *pdu = nullptr;
    const SnmpTrapDescription* d = description;
    if (d == nullptr) {
        return NMS_SNMP_ERR_NO_DESCRIPTION;
    }
    if (d->genericTrap < 0 || d->genericTrap > kEnterpriseSpecific) {
        return NMS_SNMP_ERR_GENERIC_RANGE;
    }
    if (d->genericTrap == kEnterpriseSpecific && d->specificTrap == 0) {
        return NMS_SNMP_ERR_NO_SPECIFIC;
    }
    if (d->agentAddress == nullptr) {
        return NMS_SNMP_ERR_NO_AGENT_ADDRESS;
    }
    if (*d->agentAddress == 0) {
        return NMS_SNMP_ERR_AGENT_ADDRESS_ZERO;
    }
    if (d->target == nullptr) {
        return NMS_SNMP_ERR_NO_TARGET;
    }
    if (d->target->address == 0) {
        return NMS_SNMP_ERR_TARGET_ADDRESS_ZERO;
    }
    if (!HasCommunity(d->target)) {
        return NMS_SNMP_ERR_NO_COMMUNITY;
    }
    // The check must come before the parse: it yields the number of dots, which sizes the array,
    // and the parse is given no capacity. For "1.3.6.1.4" it finds 4 dots, which makes room for 5
    // components.
    LONG dots = 0;
    if (d->enterprise == nullptr || d->enterprise[0] == '\0' ||
        nms_snmp_oid_check(d->enterprise, &dots) != NMS_SNMP_OK) {
        return NMS_SNMP_ERR_ENTERPRISE;
    }
    std::vector<DWORD> components;
    // An exception leaving this noexcept function would end the process, so a failed allocation
    // becomes a status.
    try {
        components.resize(static_cast<std::size_t>(dots) + 1);
    } catch (...) {
        return NMS_SNMP_ERR_NO_MEMORY;
    }
    WORD count = 0;
    if (nms_snmp_oid_parse(components.data(), &count, d->enterprise) != NMS_SNMP_OK) {
        return NMS_SNMP_ERR_ENTERPRISE;
    }
    SnmpOid* enterprise = snmp_oid_create(components.data(), count);
    if (enterprise == nullptr) {
        // The coder refuses OIDs of 485 components or more: that text is no enterprise.
        return count >= 485 ? NMS_SNMP_ERR_ENTERPRISE : NMS_SNMP_ERR_NO_MEMORY;
    }
    // The four address bytes are taken as they lie in memory, which is their network order.
    SnmpOctets* agent =
        snmp_octets_create(reinterpret_cast<const BYTE*>(d->agentAddress), sizeof(DWORD));
    if (agent != nullptr) {
        *pdu =
            snmp_pdu_create_trap(enterprise, agent, d->genericTrap, d->specificTrap, d->timeStamp);
    }
    // Reached with or without a PDU, so both temporaries are released on either path; *pdu is
    // still null if either creation failed, and the return reports that as lack of memory.
    snmp_octets_free(agent);
    snmp_oid_free(enterprise);
    return *pdu != nullptr ? NMS_SNMP_OK : NMS_SNMP_ERR_NO_MEMORY;
}

LONG nms_snmp_send_trap(const SOCKET* socket, SnmpTarget* target, DWORD port,
                        SnmpPdu* trap) noexcept {
    if (socket == nullptr) {
        return NMS_SNMP_ERR_NO_ENDPOINT;
    }
    if (trap == nullptr) {
        return NMS_SNMP_ERR_NO_TRAP_PDU;
    }
    if (target == nullptr) {
        return NMS_SNMP_ERR_NO_TARGET;
    }
    if (target->address == 0) {
        return NMS_SNMP_ERR_TARGET_ADDRESS_ZERO;
    }
    if (!HasCommunity(target)) {
        return NMS_SNMP_ERR_NO_COMMUNITY;
    }
    SnmpDatagram datagram;
    if (const LONG status = snmp_engine_encode(trap, target, &datagram); status != NMS_SNMP_OK) {
        return status;
    }
    // Only the low 16 bits count, so 65536 gives 0 and selects port 162 just as 0 does.
    const USHORT low = static_cast<USHORT>(port & 0xFFFF);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(low != 0 ? low : NMS_SNMP_TRAP_PORT);
    to.sin_addr.s_addr = target->address;
    // Sent once with no wait for an answer, since SNMPv1 traps are not acknowledged; success means
    // only that the socket accepted the datagram.
    const int sent = sendto(*socket, reinterpret_cast<const char*>(datagram.bytes),
                            static_cast<int>(datagram.length), 0,
                            reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // The error number is read before the release below, because later calls may overwrite the
    // thread's last error.
    const LONG result = sent == SOCKET_ERROR ? WSAGetLastError() : NMS_SNMP_OK;
    snmp_engine_release(&datagram);
    return result;
}
