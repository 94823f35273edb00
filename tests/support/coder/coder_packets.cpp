/*
 * Supplies the data for testing an SNMPv1 decoder, and a helper that runs it. One table pairs
 * captured datagrams with the PDU they stand for; the other pairs broken datagrams with the status
 * expected for them. The broken ones are put together from small BER builders that nest from the
 * inside out: tlv adds a tag and a length, the item functions build on it, and message_item wraps
 * a PDU into a whole message. decode_datagram takes raw bytes through both decoding layers, first
 * the message and then the PDU inside it.
 */
#include "tests/support/coder/coder_packets.h"

namespace codertest {

namespace {

const std::vector<uint32_t> SYS = {1, 3, 6, 1, 2, 1, 1};
// The row prefix of the interface table. A column number and an interface index follow it, so {10,
// 1} names ifInOctets.1 and {5, 1} names ifSpeed.1.
const std::vector<uint32_t> IF_ENTRY = {1, 3, 6, 1, 2, 1, 2, 2, 1};

// Both arguments are copies, so the shared prefixes stay unchanged: under(SYS, {5, 0}) gives
// 1.3.6.1.2.1.1.5.0.
std::vector<uint32_t> under(std::vector<uint32_t> base, std::vector<uint32_t> tail) {
    base.insert(base.end(), tail.begin(), tail.end());
    return base;
}

Bytes bytes_of(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

}  // namespace

// Captured with Net-SNMP 5.9.3's command-line tools against its snmpd, started as
//   snmpd -f -C -c snmpd.conf udp:127.0.0.77:16161
// with "rocommunity public" and "rwcommunity private"; every command ran with -v1 and -d,
// which dumps each datagram sent and received. The trap went to a port nobody listened on.
const std::vector<Fixture>& fixture_packets() {
    // Built on the first call and shared by later ones. Each entry holds a name, the community,
    // the raw bytes and the PDU written out by hand, so a change to one side needs the same change
    // to the other. Some values worked out: TimeTicks 43 02 03 07 is 3 * 256 + 7 = 775; Counter 41
    // 02 75 28 is 0x7528 = 29992; Gauge 42 04 00 98 96 80 is 10000000, with a leading 00 that
    // keeps the number from reading as negative. In an OID, 2B is 1 * 40 + 3 for "1.3", and BF 08
    // is 63 * 128 + 8 = 8072.
    static const std::vector<Fixture> fixtures = {
        // snmpget -v1 -c public 127.0.0.77:16161 1.3.6.1.2.1.1.5.0 1.3.6.1.2.1.1.3.0
        {"get_request", "public",
         from_hex("30 37 02 01 00 04 06 70 75 62 6C 69 63 A0 2A 02 04 79 DF 14 0F 02 01 00 02 "
                  "01 00 30 1C 30 0C 06 08 2B 06 01 02 01 01 05 00 05 00 30 0C 06 08 2B 06 01 "
                  "02 01 01 03 00 05 00"),
         pdu_of(SNMP_PDU_GET, 0x79DF140F, 0, 0,
                {null_binding(under(SYS, {5, 0})), null_binding(under(SYS, {3, 0}))})},
        // ... and its answer: sysName "vm", sysUpTime 775 ticks
        {"get_response", "public",
         from_hex("30 3B 02 01 00 04 06 70 75 62 6C 69 63 A2 2E 02 04 79 DF 14 0F 02 01 00 02 "
                  "01 00 30 20 30 0E 06 08 2B 06 01 02 01 01 05 00 04 02 76 6D 30 0E 06 08 2B "
                  "06 01 02 01 01 03 00 43 02 03 07"),
         pdu_of(SNMP_PDU_RESPONSE, 0x79DF140F, 0, 0,
                {octets_binding(under(SYS, {5, 0}), SNMP_TYPE_OCTET_STRING, bytes_of("vm")),
                 integer_binding(under(SYS, {3, 0}), SNMP_TYPE_TIMETICKS, 775)})},
        // snmpgetnext -v1 -c public 127.0.0.77:16161 1.3.6.1.2.1.1 1.3.6.1.2.1.1.2
        {"getnext_request", "public",
         from_hex("30 34 02 01 00 04 06 70 75 62 6C 69 63 A1 27 02 04 46 94 B6 7C 02 01 00 02 "
                  "01 00 30 19 30 0A 06 06 2B 06 01 02 01 01 05 00 30 0B 06 07 2B 06 01 02 01 "
                  "01 02 05 00"),
         pdu_of(SNMP_PDU_GETNEXT, 0x4694B67C, 0, 0,
                {null_binding(SYS), null_binding(under(SYS, {2}))})},
        // ... and its answer: sysDescr and sysObjectID
        {"getnext_response", "public",
         from_hex("30 7B 02 01 00 04 06 70 75 62 6C 69 63 A2 6E 02 04 46 94 B6 7C 02 01 00 02 "
                  "01 00 30 60 30 46 06 08 2B 06 01 02 01 01 01 00 04 3A 4C 69 6E 75 78 20 76 "
                  "6D 20 36 2E 31 38 2E 34 34 2D 66 63 2D 76 31 37 38 32 20 23 31 20 53 4D 50 "
                  "20 50 52 45 45 4D 50 54 5F 44 59 4E 41 4D 49 43 20 40 30 20 78 38 36 5F 36 "
                  "34 30 16 06 08 2B 06 01 02 01 01 02 00 06 0A 2B 06 01 04 01 BF 08 03 02 0A"),
         pdu_of(SNMP_PDU_RESPONSE, 0x4694B67C, 0, 0,
                {octets_binding(under(SYS, {1, 0}), SNMP_TYPE_OCTET_STRING,
                                bytes_of("Linux vm 6.18.44-fc-v1782 #1 SMP PREEMPT_DYNAMIC @0 "
                                         "x86_64")),
                 oid_binding(under(SYS, {2, 0}), {1, 3, 6, 1, 4, 1, 8072, 3, 2, 10})})},
        // snmpget -v1 -c public 127.0.0.77:16161 1.3.6.1.2.1.1.99.0: noSuchName, index 1
        {"nosuchname_response", "public",
         from_hex("30 29 02 01 00 04 06 70 75 62 6C 69 63 A2 1C 02 04 01 3A 88 A7 02 01 02 02 "
                  "01 01 30 0E 30 0C 06 08 2B 06 01 02 01 01 63 00 05 00"),
         pdu_of(SNMP_PDU_RESPONSE, 0x013A88A7, SNMP_ERR_NOSUCHNAME, 1,
                {null_binding(under(SYS, {99, 0}))})},
        // snmpget -v1 -c public 127.0.0.77:16161 ifInOctets.1 ifSpeed.1
        //   ipAdEntAddr.127.0.0.1 ifPhysAddress.1 (the retry after sysServices was refused)
        {"counters_response", "public",
         from_hex("30 68 02 01 00 04 06 70 75 62 6C 69 63 A2 5B 02 04 0E 49 AD C2 02 01 00 02 "
                  "01 00 30 4D 30 10 06 0A 2B 06 01 02 01 02 02 01 0A 01 41 02 75 28 30 12 06 "
                  "0A 2B 06 01 02 01 02 02 01 05 01 42 04 00 98 96 80 30 15 06 0D 2B 06 01 02 "
                  "01 04 14 01 01 7F 00 00 01 40 04 7F 00 00 01 30 0E 06 0A 2B 06 01 02 01 02 "
                  "02 01 06 01 04 00"),
         pdu_of(SNMP_PDU_RESPONSE, 0x0E49ADC2, 0, 0,
                {integer_binding(under(IF_ENTRY, {10, 1}), SNMP_TYPE_COUNTER, 29992),
                 integer_binding(under(IF_ENTRY, {5, 1}), SNMP_TYPE_GAUGE, 10000000),
                 octets_binding({1, 3, 6, 1, 2, 1, 4, 20, 1, 1, 127, 0, 0, 1}, SNMP_TYPE_IPADDRESS,
                                {127, 0, 0, 1}),
                 octets_binding(under(IF_ENTRY, {6, 1}), SNMP_TYPE_OCTET_STRING, {})})},
        // snmpset -v1 -c private 127.0.0.77:16161 1.3.6.1.2.1.1.6.0 s "Lab rack 5"
        {"set_request", "private",
         from_hex("30 34 02 01 00 04 07 70 72 69 76 61 74 65 A3 26 02 04 06 AA BC 04 02 01 00 "
                  "02 01 00 30 18 30 16 06 08 2B 06 01 02 01 01 06 00 04 0A 4C 61 62 20 72 61 "
                  "63 6B 20 35"),
         pdu_of(
             SNMP_PDU_SET, 0x06AABC04, 0, 0,
             {octets_binding(under(SYS, {6, 0}), SNMP_TYPE_OCTET_STRING, bytes_of("Lab rack 5"))})},
        // ... refused by the agent with noSuchName (the variable was configured read-only)
        {"set_response", "private",
         from_hex("30 34 02 01 00 04 07 70 72 69 76 61 74 65 A2 26 02 04 06 AA BC 04 02 01 02 "
                  "02 01 01 30 18 30 16 06 08 2B 06 01 02 01 01 06 00 04 0A 4C 61 62 20 72 61 "
                  "63 6B 20 35"),
         pdu_of(
             SNMP_PDU_RESPONSE, 0x06AABC04, SNMP_ERR_NOSUCHNAME, 1,
             {octets_binding(under(SYS, {6, 0}), SNMP_TYPE_OCTET_STRING, bytes_of("Lab rack 5"))})},
        // snmpset -v1 -c private 127.0.0.77:16161 1.3.6.1.2.1.1.3.0 t 5
        {"set_timeticks_request", "private",
         from_hex("30 2B 02 01 00 04 07 70 72 69 76 61 74 65 A3 1D 02 04 7D F0 4D 8B 02 01 00 "
                  "02 01 00 30 0F 30 0D 06 08 2B 06 01 02 01 01 03 00 43 01 05"),
         pdu_of(SNMP_PDU_SET, 0x7DF04D8B, 0, 0,
                {integer_binding(under(SYS, {3, 0}), SNMP_TYPE_TIMETICKS, 5)})},
        // snmptrap -v1 -c public 127.0.0.77:16262 1.3.6.1.4.1.8072.2.3 127.0.0.9 6 17 12345
        //   1.3.6.1.4.1.8072.2.3.2.1 i 42 1.3.6.1.4.1.8072.2.3.2.2 s hello
        {"trap", "public",
         from_hex("30 52 02 01 00 04 06 70 75 62 6C 69 63 A4 45 06 09 2B 06 01 04 01 BF 08 02 "
                  "03 40 04 7F 00 00 09 02 01 06 02 01 11 43 02 30 39 30 28 30 10 06 0B 2B 06 "
                  "01 04 01 BF 08 02 03 02 01 02 01 2A 30 14 06 0B 2B 06 01 04 01 BF 08 02 03 "
                  "02 02 04 05 68 65 6C 6C 6F"),
         trap_of({1, 3, 6, 1, 4, 1, 8072, 2, 3}, {127, 0, 0, 9}, 6, 17, 12345,
                 {integer_binding({1, 3, 6, 1, 4, 1, 8072, 2, 3, 2, 1}, SNMP_TYPE_INTEGER, 42),
                  octets_binding({1, 3, 6, 1, 4, 1, 8072, 2, 3, 2, 2}, SNMP_TYPE_OCTET_STRING,
                                 bytes_of("hello"))})},
    };
    return fixtures;
}

// Writes the shortest length form that fits, which matters because the callers count on it for
// valid framing. 58 bytes of content give the length 3A, 200 give 81 C8, and 300 give 82 01 2C.
// The tag is written as it is given, so callers can also pass one that is wrong for its place.
Bytes tlv(uint8_t tag, const Bytes& content) {
    Bytes out{tag};
    size_t n = content.size();
    if (n < 0x80) {
        out.push_back(static_cast<uint8_t>(n));
    } else if (n < 0x100) {
        out.insert(out.end(), {0x81, static_cast<uint8_t>(n)});
    } else {
        // Two length bytes hold at most 65535, so the content has to stay within that size.
        out.insert(out.end(), {0x82, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    }
    return out + content;
}

// The left side is taken by value and extended, so a chain such as a + b + c joins byte strings
// without changing any of its operands.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Encodes the value as an INTEGER in the fewest two's complement bytes. Four bytes are the most it
// writes, so the value has to fit in a signed 32-bit number. 5 becomes 02 01 05, 128 becomes 02 02
// 00 80, and -129 becomes 02 02 FF 7F.
Bytes integer_item(int64_t value) {
    Bytes content;
    for (int shift = 24; shift > 0; shift -= 8) {
        // Shifting by one bit less than the byte's position also keeps the top bit of the byte
        // below. If everything left is 0 or -1, this byte would only repeat the sign and can be
        // left out. For 128 at shift 8, 128 >> 7 is 1, so the 00 byte is kept; without it, 80
        // would read as -128.
        int64_t rest = value >> (shift - 1);
        if (content.empty() && (rest == 0 || rest == -1)) {
            continue;
        }
        content.push_back(static_cast<uint8_t>(value >> shift));
    }
    // Written without a test, so that 0 and -1, whose upper bytes are all skipped, still get their
    // one byte of content.
    content.push_back(static_cast<uint8_t>(value));
    return tlv(0x02, content);
}

Bytes text(const std::string& value) {
    return Bytes(value.begin(), value.end());
}

// Takes content that is already encoded, not a list of components, so that sub-identifiers which
// break the encoding rules can be passed through untouched.
Bytes oid_item(const Bytes& content) {
    return tlv(0x06, content);
}

// Both parts must be complete items with their own tag and length. Nothing is checked, which lets
// the malformed table put a wrong type in either place.
Bytes binding_item(const Bytes& name, const Bytes& value) {
    return tlv(0x30, name + value);
}

// The fixed fields are request id 1, error status 0 and error index 0. `bindings` is any number of
// binding items joined together; an empty one gives an empty list, 30 00.
Bytes response_item(const Bytes& bindings) {
    return tlv(0xA2, integer_item(1) + integer_item(0) + integer_item(0) + tlv(0x30, bindings));
}

// Version 0 on the wire means SNMPv1. The length is computed from the PDU it is given, so damage
// inside the PDU leaves the outer framing intact and the decoder gets as far as the damage.
Bytes message_item(const Bytes& pdu) {
    return tlv(0x30, integer_item(0) + tlv(0x04, text("public")) + pdu);
}

// Builds the table of broken datagrams, each with a description and its expected status. Damage
// deep inside is wrapped by the builders, so that the lengths around it stay right; damage to the
// outermost header is made by taking a good message apart. When adding an entry, keep everything
// ahead of the damage valid, or the decoder may stop earlier with another status.
std::vector<Malformed> malformed_packets() {
    const Bytes name = oid_item({0x2B, 6, 1, 2, 1, 1, 5, 0});  // 1.3.6.1.2.1.1.5.0
    const Bytes null = {0x05, 0x00};
    // Puts a value, given with its tag and length, into an otherwise valid response with a single
    // binding.
    auto with_value = [&](const Bytes& value) {
        return message_item(response_item(binding_item(name, value)));
    };
    // The counterpart for the name: the value is a plain NULL, so the name is the only part that
    // can be at fault.
    auto with_name = [&](const Bytes& oid) {
        return message_item(response_item(binding_item(oid, null)));
    };
    const Bytes good = with_value(null);
    // Skipping two bytes removes the tag and the length, which works because the length takes one
    // byte here: the content is 38 bytes (0x26), below 128. A longer name or community that pushed
    // it to 128 would need a larger skip.
    const Bytes goodContent(good.begin() + 2, good.end());
    const Bytes fields = integer_item(0) + tlv(0x04, text("public"));
    const Bytes emptyResponse = response_item({});
    // The fields of a response without its A2 header, to be put under another PDU tag. Its 11
    // bytes also have a one-byte length, so the same skip of two applies.
    const Bytes emptyResponseContent(emptyResponse.begin() + 2, emptyResponse.end());

    // Tag 24 is an OCTET STRING in constructed form, whose content is made of further segments.
    // The first wrap gives 24 03 04 01 78, the next 24 05 24 03 04 01 78, and so on for six
    // levels, each well formed, so that only the depth can be refused.
    Bytes deepSegments = tlv(0x04, text("x"));
    for (int i = 0; i < 6; ++i) {
        deepSegments = tlv(0x24, deepSegments);
    }
    Bytes longOid = {0x2B};
    for (int i = 0; i < 127; ++i) {
        // The values run from 1 to 100 and then from 1 to 27. All are below 128, so each byte is
        // one component. The leading 2B holds two more, which gives one component above SNMP's
        // limit of 128. The content is 128 bytes long, so its length is written as 81 80.
        longOid.push_back(static_cast<uint8_t>(i % 100 + 1));  // 2 + 127 = 129 components
    }
    // The fields of a trap in order, but without the agent address that belongs after the
    // enterprise OID. The entry for the wrong order puts that address in front, so tag 40 stands
    // where the OID is expected.
    const Bytes trapFields =
        oid_item({0x2B, 6, 1, 4, 1}) + tlv(0x02, {6}) + tlv(0x02, {1}) + tlv(0x43, {0x10});

    // Several entries sit right at a limit. The sub-identifier 90 80 80 80 00 is 16 * 2^28 = 2^32,
    // one more than 32 bits hold, and the INTEGER 00 80 00 00 00 is 2^31, one more than a signed
    // 32-bit number holds. The six-byte Gauge has the value 1, so it is its size that is refused.
    // The length FF FF FF FF must give "truncated"; a decoder that added it to a 32-bit position
    // could wrap around and accept it. In the padded sub-identifier, the leading 80 adds only zero
    // bits.
    return {
        {"empty datagram", {}, SNMP_CODER_TRUNCATED},
        {"lone tag", {0x30}, SNMP_CODER_TRUNCATED},
        {"message not a SEQUENCE", Bytes{0x31} + Bytes(good.begin() + 1, good.end()),
         SNMP_CODER_BAD_TAG},
        {"multi-byte tag", Bytes{0x3F, 0x10, 0x00}, SNMP_CODER_BAD_TAG},
        {"length past the end", Bytes{0x30, static_cast<uint8_t>(good[1] + 1)} + goodContent,
         SNMP_CODER_TRUNCATED},
        {"byte after the message", good + Bytes{0x00}, SNMP_CODER_TRAILING},
        {"indefinite length", Bytes{0x30, 0x80} + goodContent + Bytes{0, 0}, SNMP_CODER_BAD_LENGTH},
        {"5-byte length", Bytes{0x30, 0x85, 0, 0, 0, 0, good[1]} + goodContent,
         SNMP_CODER_BAD_LENGTH},
        {"reserved length byte", Bytes{0x30, 0xFF} + goodContent, SNMP_CODER_BAD_LENGTH},
        {"4-byte length of 4 GiB", Bytes{0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFF} + goodContent,
         SNMP_CODER_TRUNCATED},
        {"length bytes cut off", Bytes{0x30, 0x82, 0x01}, SNMP_CODER_TRUNCATED},
        {"version 1 (SNMPv2c)",
         tlv(0x30, integer_item(1) + tlv(0x04, text("public")) + response_item({})),
         SNMP_CODER_BAD_VERSION},
        {"version of 5 bytes beyond 32 bits",
         tlv(0x30, tlv(0x02, {1, 0, 0, 0, 0}) + tlv(0x04, text("public")) + response_item({})),
         SNMP_CODER_BAD_INTEGER},
        {"empty version", tlv(0x30, tlv(0x02, {}) + tlv(0x04, text("public")) + response_item({})),
         SNMP_CODER_BAD_INTEGER},
        {"community not an OCTET STRING",
         tlv(0x30, integer_item(0) + tlv(0x24, tlv(0x04, text("public"))) + response_item({})),
         SNMP_CODER_BAD_TAG},
        {"no PDU", tlv(0x30, fields), SNMP_CODER_TRUNCATED},
        {"GetBulk PDU", tlv(0x30, fields + tlv(0xA5, emptyResponseContent)), SNMP_CODER_BAD_TAG},
        {"SEQUENCE where the PDU belongs", tlv(0x30, fields + tlv(0x30, {})), SNMP_CODER_BAD_TAG},
        {"something after the PDU", tlv(0x30, fields + response_item({}) + null),
         SNMP_CODER_TRAILING},
        {"request id of 5 bytes",
         message_item(tlv(
             0xA2, tlv(0x02, {1, 0, 0, 0, 0}) + integer_item(0) + integer_item(0) + tlv(0x30, {}))),
         SNMP_CODER_BAD_INTEGER},
        {"error status missing", message_item(tlv(0xA2, integer_item(1) + tlv(0x30, {}))),
         SNMP_CODER_BAD_TAG},
        {"binding list not a SEQUENCE",
         message_item(
             tlv(0xA2, integer_item(1) + integer_item(0) + integer_item(0) + tlv(0x31, {}))),
         SNMP_CODER_BAD_TAG},
        {"binding list missing",
         message_item(tlv(0xA2, integer_item(1) + integer_item(0) + integer_item(0))),
         SNMP_CODER_TRUNCATED},
        {"item after the binding list",
         message_item(
             tlv(0xA2, integer_item(1) + integer_item(0) + integer_item(0) + tlv(0x30, {}) + null)),
         SNMP_CODER_TRAILING},
        {"binding not a SEQUENCE", message_item(response_item(tlv(0x31, name + null))),
         SNMP_CODER_BAD_TAG},
        {"binding name not an OID", with_name(tlv(0x04, text("abc"))), SNMP_CODER_BAD_TAG},
        {"binding without value", message_item(response_item(tlv(0x30, name))),
         SNMP_CODER_TRUNCATED},
        {"binding with a third item", message_item(response_item(tlv(0x30, name + null + null))),
         SNMP_CODER_TRAILING},
        {"binding length past the list",
         message_item(response_item(Bytes{0x30, 0x20} + name + null)), SNMP_CODER_TRUNCATED},
        {"empty OID", with_name(oid_item({})), SNMP_CODER_BAD_OID_DATA},
        {"unterminated OID", with_name(oid_item({0x2B, 0x06, 0x81})), SNMP_CODER_BAD_OID_DATA},
        {"sub-identifier above 32 bits", with_name(oid_item({0x2B, 0x90, 0x80, 0x80, 0x80, 0x00})),
         SNMP_CODER_BAD_OID_DATA},
        {"huge sub-identifier",
         with_name(oid_item({0x2B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})),
         SNMP_CODER_BAD_OID_DATA},
        {"padded sub-identifier", with_name(oid_item({0x2B, 0x80, 0x01})), SNMP_CODER_BAD_OID_DATA},
        {"OID of 129 components", with_name(oid_item(longOid)), SNMP_CODER_BAD_OID_DATA},
        {"NULL with content", with_value({0x05, 0x01, 0x00}), SNMP_CODER_BAD_LENGTH},
        {"INTEGER of 5 bytes", with_value(tlv(0x02, {0, 0x80, 0, 0, 0})), SNMP_CODER_BAD_INTEGER},
        {"empty INTEGER", with_value(tlv(0x02, {})), SNMP_CODER_BAD_INTEGER},
        {"Counter above 32 bits", with_value(tlv(0x41, {1, 0, 0, 0, 0})), SNMP_CODER_BAD_INTEGER},
        {"Gauge of 6 bytes", with_value(tlv(0x42, {0, 0, 0, 0, 0, 1})), SNMP_CODER_BAD_INTEGER},
        {"TimeTicks above 32 bits", with_value(tlv(0x43, {0xFF, 0, 0, 0, 0})),
         SNMP_CODER_BAD_INTEGER},
        {"IpAddress of 3 bytes", with_value(tlv(0x40, {127, 0, 1})), SNMP_CODER_BAD_VALUE},
        {"IpAddress of 5 bytes", with_value(tlv(0x40, {127, 0, 0, 1, 0})), SNMP_CODER_BAD_VALUE},
        {"Counter64 value", with_value(tlv(0x46, {1})), SNMP_CODER_BAD_TAG},
        {"noSuchObject exception", with_value({0x80, 0x00}), SNMP_CODER_BAD_TAG},
        {"SEQUENCE as a value", with_value(tlv(0x30, null)), SNMP_CODER_BAD_TAG},
        {"segments nested too deeply", with_value(deepSegments), SNMP_CODER_TOO_DEEP},
        {"INTEGER segment in a constructed string", with_value(tlv(0x24, integer_item(5))),
         SNMP_CODER_BAD_TAG},
        {"segment running past its string", with_value(tlv(0x24, Bytes{0x04, 0x05, 'a', 'b'})),
         SNMP_CODER_TRUNCATED},
        {"constructed IpAddress of 3 bytes", with_value(tlv(0x60, tlv(0x04, {10, 0, 0}))),
         SNMP_CODER_BAD_VALUE},
        {"trap agent address of 5 bytes",
         message_item(tlv(0xA4, oid_item({0x2B, 6, 1, 4, 1}) + tlv(0x40, {1, 2, 3, 4, 5}) +
                                    tlv(0x02, {6}) + tlv(0x02, {1}) + tlv(0x43, {1}) +
                                    tlv(0x30, {}))),
         SNMP_CODER_BAD_VALUE},
        {"trap without time stamp",
         message_item(tlv(0xA4, oid_item({0x2B, 6, 1, 4, 1}) + tlv(0x40, {1, 2, 3, 4}) +
                                    tlv(0x02, {6}) + tlv(0x02, {1}) + tlv(0x30, {}))),
         SNMP_CODER_BAD_TAG},
        {"trap with request fields",
         message_item(
             tlv(0xA4, integer_item(1) + integer_item(0) + integer_item(0) + tlv(0x30, {}))),
         SNMP_CODER_BAD_TAG},
        {"trap time stamp of 5 bytes",
         message_item(tlv(0xA4, oid_item({0x2B, 6, 1, 4, 1}) + tlv(0x40, {1, 2, 3, 4}) +
                                    tlv(0x02, {6}) + tlv(0x02, {1}) + tlv(0x43, {2, 0, 0, 0, 0}) +
                                    tlv(0x30, {}))),
         SNMP_CODER_BAD_INTEGER},
        {"trap fields in wrong order",
         message_item(tlv(0xA4, tlv(0x40, {1, 2, 3, 4}) + trapFields + tlv(0x30, {}))),
         SNMP_CODER_BAD_TAG},
    };
}

// Decodes a datagram in two steps and returns the first status that is not OK. *out is cleared at
// the start, so it is null when the message layer refuses the bytes. The PDU layer sees just the
// part that the message layer found, given by message->pdu and message->pduLength.
LONG decode_datagram(const Bytes& bytes, SnmpPdu** out) {
    *out = nullptr;
    // data() of an empty vector may be null. This byte gives the decoder a real address together
    // with the size 0, so the empty datagram tests the length check and not the handling of a null
    // pointer.
    static const BYTE nothing = 0;
    SnmpMessage* message = nullptr;
    LONG status = snmp_message_decode(bytes.empty() ? &nothing : bytes.data(),
                                      static_cast<DWORD>(bytes.size()), &message);
    if (status == SNMP_CODER_OK) {
        status = snmp_pdu_decode(message->pdu, message->pduLength, out);
    }
    // Done after the PDU step, which still reads its input through the message, and on the failure
    // path as well as on success.
    snmp_message_free(message);
    return status;
}

}  // namespace codertest
