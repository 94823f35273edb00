// A plain, comparable picture of an SNMPv1 PDU, used to check our coder against Net-SNMP's
// library and against fixture expectations. Both coders are converted to and from it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "snmplib/coder/snmp_coder.h"

namespace codertest {

struct BindingView {
    std::vector<uint32_t> name;
    int type = SNMP_TYPE_NULL;
    int64_t number = 0;          // INTEGER, Counter, Gauge, TimeTicks (as unsigned ticks)
    std::vector<uint8_t> bytes;  // octet string types
    std::vector<uint32_t> oid;   // OBJECT IDENTIFIER

    bool operator==(const BindingView&) const = default;
};

struct PduView {
    int type = SNMP_PDU_GET;
    int32_t requestId = 0;
    int32_t errorStatus = 0;
    int32_t errorIndex = 0;
    std::vector<uint32_t> enterprise;
    std::vector<uint8_t> agentAddress;
    int32_t genericTrap = 0;
    int32_t specificTrap = 0;
    uint32_t timeStamp = 0;
    std::vector<BindingView> bindings;

    bool operator==(const PduView&) const = default;
};

std::ostream& operator<<(std::ostream& out, const BindingView& view);
std::ostream& operator<<(std::ostream& out, const PduView& view);

// Our PDU as a view.
PduView view_of(const SnmpPdu& pdu);

// Our PDU built from a view with the coder's constructors; null when a constructor refuses.
SnmpPdu* build_pdu(const PduView& view);

// Encodes a view with our coder into a whole message; empty when a step fails.
std::vector<uint8_t> encode_message(const PduView& view, const std::string& community);

// Bindings of each kind, for building tables.
BindingView integer_binding(std::vector<uint32_t> name, int type, int64_t number);
BindingView octets_binding(std::vector<uint32_t> name, int type, std::vector<uint8_t> bytes);
BindingView oid_binding(std::vector<uint32_t> name, std::vector<uint32_t> oid);
BindingView null_binding(std::vector<uint32_t> name);

// A PDU other than a trap, from its header fields and bindings.
PduView pdu_of(int type, int32_t id, int32_t status, int32_t index,
               std::vector<BindingView> bindings);
// A trap, from its header fields and bindings.
PduView trap_of(std::vector<uint32_t> enterprise, std::vector<uint8_t> agentAddress,
                int32_t genericTrap, int32_t specificTrap, uint32_t timeStamp,
                std::vector<BindingView> bindings);

// Hex text ("30 0c 02 01") to bytes and back.
std::vector<uint8_t> from_hex(const std::string& text);
std::string to_hex(const std::vector<uint8_t>& bytes);

}  // namespace codertest
