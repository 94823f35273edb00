/*
 * Converts between the coder's linked SnmpPdu structures and plain value views, so that tests can
 * compare, print and build PDUs without handling the coder's memory. build_pdu creates coder
 * objects from a view, view_of copies them back into vectors and numbers, and encode_message runs
 * build_pdu and then two encoding steps to get the wire bytes. The owners in the unnamed namespace
 * release temporary OIDs and octets. Small builders fill views for tables, and the hex helpers
 * translate byte fixtures.
 */
#include "tests/support/coder/pdu_view.h"

#include <cctype>
#include <cstdio>
#include <memory>

namespace codertest {

namespace {

// A null OID becomes an empty list, so a view can't tell a missing OID from one with no
// components.
std::vector<uint32_t> components(const SnmpOid* oid) {
    if (oid == nullptr) {
        return {};
    }
    return std::vector<uint32_t>(oid->components, oid->components + oid->count);
}

std::vector<uint8_t> bytes_of(const SnmpOctets* octets) {
    if (octets == nullptr || octets->length == 0) {
        return {};
    }
    return std::vector<uint8_t>(octets->bytes, octets->bytes + octets->length);
}

template <typename T>
void print_list(std::ostream& out, const std::vector<T>& list, const char* separator) {
    // The separator goes before each element but the first, so {1, 3, 6} with "." prints 1.3.6.
    // The cast makes uint8_t elements print as numbers; a stream would write them as characters.
    for (size_t i = 0; i < list.size(); ++i) {
        out << (i ? separator : "") << static_cast<uint64_t>(list[i]);
    }
}

struct OidDeleter {
    void operator()(SnmpOid* oid) const { snmp_oid_free(oid); }
};
struct OctetsDeleter {
    void operator()(SnmpOctets* octets) const { snmp_octets_free(octets); }
};
using OidPtr = std::unique_ptr<SnmpOid, OidDeleter>;
using OctetsPtr = std::unique_ptr<SnmpOctets, OctetsDeleter>;

OidPtr make_oid(const std::vector<uint32_t>& list) {
    // DWORD is 32 bits everywhere but a type of its own on Windows (unsigned long).
    const std::vector<DWORD> components(list.begin(), list.end());
    return OidPtr(snmp_oid_create(components.data(), static_cast<DWORD>(components.size())));
}

OctetsPtr make_octets(const std::vector<uint8_t>& list) {
    return OctetsPtr(snmp_octets_create(list.data(), static_cast<DWORD>(list.size())));
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const BindingView& view) {
    out << "{name ";
    print_list(out, view.name, ".");
    out << " type 0x" << std::hex << view.type << std::dec << " number " << view.number
        << " bytes [";
    print_list(out, view.bytes, " ");
    out << "] oid ";
    print_list(out, view.oid, ".");
    return out << "}";
}

// Trap fields are printed only for traps, although operator== compares them for every type, so two
// other PDUs differing just there print alike.
std::ostream& operator<<(std::ostream& out, const PduView& view) {
    out << "{type 0x" << std::hex << view.type << std::dec << " id " << view.requestId << " status "
        << view.errorStatus << " index " << view.errorIndex;
    if (view.type == SNMP_PDU_TRAP) {
        out << " enterprise ";
        print_list(out, view.enterprise, ".");
        out << " agent [";
        print_list(out, view.agentAddress, " ");
        out << "] generic " << view.genericTrap << " specific " << view.specificTrap << " time "
            << view.timeStamp;
    }
    for (const BindingView& b : view.bindings) {
        out << " " << b;
    }
    return out << "}";
}

PduView view_of(const SnmpPdu& pdu) {
    PduView view;
    view.type = pdu.type;
    view.requestId = pdu.requestId;
    view.errorStatus = pdu.errorStatus;
    view.errorIndex = pdu.errorIndex;
    view.enterprise = components(pdu.enterprise);
    view.agentAddress = bytes_of(pdu.agentAddress);
    view.genericTrap = pdu.genericTrap;
    view.specificTrap = pdu.specificTrap;
    view.timeStamp = pdu.timeStamp;
    for (const SnmpVarBind* b = pdu.first; b != nullptr; b = b->next) {
        BindingView binding;
        binding.name = components(b->name);
        binding.type = b->value.type;
        switch (b->value.type) {
            case SNMP_TYPE_INTEGER:
                binding.number = b->value.signedValue;
                break;
            case SNMP_TYPE_TIMETICKS:
                // Ticks are held in the signed field, so the cast brings back the unsigned count:
                // a stored -1 becomes 4294967295, where plain widening to int64_t would give -1.
                binding.number = static_cast<DWORD>(b->value.signedValue);
                break;
            case SNMP_TYPE_COUNTER:
            case SNMP_TYPE_GAUGE:
                binding.number = b->value.unsignedValue;
                break;
            case SNMP_TYPE_OBJECT_ID:
                binding.oid = components(b->value.oid);
                break;
            default:
                binding.bytes = bytes_of(b->value.octets);
                break;
        }
        view.bindings.push_back(binding);
    }
    return view;
}

// The caller owns the result and releases it with snmp_pdu_free. A trap drops requestId,
// errorStatus and errorIndex from the view; other types drop the trap fields.
SnmpPdu* build_pdu(const PduView& view) {
    SnmpPdu* pdu = nullptr;
    if (view.type == SNMP_PDU_TRAP) {
        OidPtr enterprise = make_oid(view.enterprise);
        OctetsPtr agent = make_octets(view.agentAddress);
        pdu = snmp_pdu_create_trap(enterprise.get(), agent.get(), view.genericTrap,
                                   view.specificTrap, view.timeStamp);
    } else {
        pdu = snmp_pdu_create(static_cast<WORD>(view.type), view.requestId, view.errorStatus,
                              view.errorIndex);
    }
    if (pdu == nullptr) {
        return nullptr;
    }
    for (const BindingView& b : view.bindings) {
        OidPtr name = make_oid(b.name);
        // These owners outlive the snmp_varbind_create call but free their objects at the end of
        // each pass, so the code relies on the binding keeping no pointer to them.
        OidPtr oidValue;
        OctetsPtr octetsValue;
        SnmpValue value{};
        value.type = static_cast<SHORT>(b.type);
        // Both numeric fields are filled because view_of picks one by type: signedValue for
        // integers and ticks, unsignedValue for counters and gauges.
        value.signedValue = static_cast<LONG>(b.number);
        value.unsignedValue = static_cast<DWORD>(b.number);
        if (b.type == SNMP_TYPE_OBJECT_ID) {
            oidValue = make_oid(b.oid);
            value.oid = oidValue.get();
        } else if (snmp_value_type_is_octets(value.type)) {
            octetsValue = make_octets(b.bytes);
            value.octets = octetsValue.get();
        }
        SnmpVarBind* binding = snmp_varbind_create(name.get(), &value);
        // Earlier bindings already hang off the PDU, so freeing it is the only cleanup left, and
        // no partial PDU is returned.
        if (binding == nullptr) {
            snmp_pdu_free(pdu);
            return nullptr;
        }
        snmp_pdu_append(pdu, binding);
    }
    return pdu;
}

std::vector<uint8_t> encode_message(const PduView& view, const std::string& community) {
    SnmpPdu* pdu = build_pdu(view);
    SnmpOctets* name = snmp_octets_from_string(community.c_str());
    SnmpMessage* message = snmp_message_create(SNMP_VERSION_1, name);
    std::vector<uint8_t> bytes;
    // The PDU is encoded before the message that wraps it, and && stops at the first failure,
    // leaving bytes empty.
    if (pdu != nullptr && message != nullptr && snmp_pdu_encode(pdu) == SNMP_CODER_OK &&
        snmp_message_encode(message, pdu) == SNMP_CODER_OK) {
        bytes.assign(message->encoded, message->encoded + message->encodedLength);
    }
    snmp_message_free(message);
    snmp_octets_free(name);
    snmp_pdu_free(pdu);
    return bytes;
}

// Serves all the numeric types. For counters, gauges and ticks pass the unsigned value, such as
// 4294967295 and not -1, since view_of never reports those as negative and a comparison would
// fail.
BindingView integer_binding(std::vector<uint32_t> name, int type, int64_t number) {
    BindingView b;
    b.name = std::move(name);
    b.type = type;
    b.number = number;
    return b;
}

BindingView octets_binding(std::vector<uint32_t> name, int type, std::vector<uint8_t> bytes) {
    BindingView b;
    b.name = std::move(name);
    b.type = type;
    b.bytes = std::move(bytes);
    return b;
}

BindingView oid_binding(std::vector<uint32_t> name, std::vector<uint32_t> oid) {
    BindingView b;
    b.name = std::move(name);
    b.type = SNMP_TYPE_OBJECT_ID;
    b.oid = std::move(oid);
    return b;
}

BindingView null_binding(std::vector<uint32_t> name) {
    BindingView b;
    b.name = std::move(name);
    b.type = SNMP_TYPE_NULL;
    return b;
}

PduView pdu_of(int type, int32_t id, int32_t status, int32_t index,
               std::vector<BindingView> bindings) {
    PduView view;
    view.type = type;
    view.requestId = id;
    view.errorStatus = status;
    view.errorIndex = index;
    view.bindings = std::move(bindings);
    return view;
}

PduView trap_of(std::vector<uint32_t> enterprise, std::vector<uint8_t> agentAddress,
                int32_t genericTrap, int32_t specificTrap, uint32_t timeStamp,
                std::vector<BindingView> bindings) {
    PduView view;
    view.type = SNMP_PDU_TRAP;
    view.enterprise = std::move(enterprise);
    view.agentAddress = std::move(agentAddress);
    view.genericTrap = genericTrap;
    view.specificTrap = specificTrap;
    view.timeStamp = timeStamp;
    view.bindings = std::move(bindings);
    return view;
}

// Pairs hex digits in order and skips every other character, so "3 0" still gives 0x30. An
// unpaired last digit is dropped. A "0x" prefix would add its zero as a digit, so the text must
// not use one.
std::vector<uint8_t> from_hex(const std::string& text) {
    std::vector<uint8_t> bytes;
    int high = -1;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            continue;
        }
        int digit = std::isdigit(static_cast<unsigned char>(c))
                        ? c - '0'
                        : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        // -1 marks that no digit is waiting, because 0 is a valid high half: in "0c" high becomes
        // 0, then 0 * 16 + 12 gives 12.
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    return bytes;
}

std::string to_hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char buffer[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Four chars hold the longest piece: a space, two digits and the terminator. Bytes 48 and
        // 12 give "30 0c".
        std::snprintf(buffer, sizeof buffer, i ? " %02x" : "%02x", bytes[i]);
        text += buffer;
    }
    return text;
}

}  // namespace codertest
