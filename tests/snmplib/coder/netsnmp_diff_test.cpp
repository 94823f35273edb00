// Differential tests against Net-SNMP's library: what ours encodes, it decodes to the same
// PDU, and what it encodes, ours decodes to the same PDU, for every value type both know.
#include <gtest/gtest.h>

#include <climits>

#include "snmplib/coder/snmp_coder.h"
#include "tests/snmplib/coder/netsnmp_reference.h"
#include "tests/support/coder/coder_packets.h"
#include "tests/support/status_matchers.h"

using namespace codertest;

namespace {

using zent_test::CoderIs;

// The first argument separates the groups of values and the second numbers the values within a
// group, so every binding has a name of its own and a mismatch can be traced to one value.
std::vector<uint32_t> name_of(uint32_t a, uint32_t b) {
    return {1, 3, 6, 1, 4, 1, 8072, a, b};
}

// Values of every type both coders know, with the edges of each range.
std::vector<BindingView> shared_bindings() {
    // The bytes go up in steps of 7 and wrap at 256, so they include zero and values above 127,
    // which no text handling would preserve. Being 200 long, the string also needs a long-form
    // length.
    Bytes binary;
    for (int i = 0; i < 200; ++i) {
        binary.push_back(static_cast<uint8_t>(i * 7));
    }
    // The unsigned types go past INT_MAX, where the encoding needs a leading zero byte and a
    // signed reading would turn negative. The OID that starts with 2.999 has a first pair that
    // takes more than one byte. Empty strings check content of length zero.
    return {
        integer_binding(name_of(1, 0), SNMP_TYPE_INTEGER, 0),
        integer_binding(name_of(1, 1), SNMP_TYPE_INTEGER, 127),
        integer_binding(name_of(1, 2), SNMP_TYPE_INTEGER, 128),
        integer_binding(name_of(1, 3), SNMP_TYPE_INTEGER, -129),
        integer_binding(name_of(1, 4), SNMP_TYPE_INTEGER, INT_MAX),
        integer_binding(name_of(1, 5), SNMP_TYPE_INTEGER, INT_MIN),
        octets_binding(name_of(2, 0), SNMP_TYPE_OCTET_STRING, {}),
        octets_binding(name_of(2, 1), SNMP_TYPE_OCTET_STRING, text("Lab rack 5")),
        octets_binding(name_of(2, 2), SNMP_TYPE_OCTET_STRING, binary),
        null_binding(name_of(3, 0)),
        oid_binding(name_of(4, 0), {1, 3, 6, 1, 4, 1, 8072, 3, 2, 10}),
        oid_binding(name_of(4, 1), {0, 0}),
        oid_binding(name_of(4, 2), {2, 999, 0xFFFFFFFFu, 16384}),
        octets_binding(name_of(5, 0), SNMP_TYPE_IPADDRESS, {127, 0, 0, 1}),
        octets_binding(name_of(5, 1), SNMP_TYPE_IPADDRESS, {255, 255, 255, 255}),
        integer_binding(name_of(6, 0), SNMP_TYPE_COUNTER, 0),
        integer_binding(name_of(6, 1), SNMP_TYPE_COUNTER, 0x7FFFFFFF),
        integer_binding(name_of(6, 2), SNMP_TYPE_COUNTER, 0xFFFFFFFFu),
        integer_binding(name_of(7, 0), SNMP_TYPE_GAUGE, 10000000),
        integer_binding(name_of(7, 1), SNMP_TYPE_GAUGE, 0x80000000u),
        integer_binding(name_of(8, 0), SNMP_TYPE_TIMETICKS, 775),
        integer_binding(name_of(8, 1), SNMP_TYPE_TIMETICKS, 0xFFFFFFFEu),
        octets_binding(name_of(9, 0), SNMP_TYPE_OPAQUE, {0x04, 0x02, 0x41, 0x42}),
        octets_binding(name_of(9, 1), SNMP_TYPE_OPAQUE, {}),
    };
}

// The community is kept beside the view because it belongs to the message around the PDU, not to
// the PDU itself.
struct PduCase {
    const char* label;
    PduView view;
    std::string community;
};

std::vector<PduCase> pdu_cases() {
    std::vector<PduCase> cases;
    std::vector<BindingView> names;
    // GET and GETNEXT ask for the same names with null values; the responses, the SET and the
    // first trap carry the values themselves.
    for (const BindingView& b : shared_bindings()) {
        names.push_back(null_binding(b.name));
    }
    cases.push_back({"GET", pdu_of(SNMP_PDU_GET, 0x79DF140F, 0, 0, names), "public"});
    cases.push_back({"GETNEXT", pdu_of(SNMP_PDU_GETNEXT, 1, 0, 0, names), "public"});
    cases.push_back(
        {"GetResponse", pdu_of(SNMP_PDU_RESPONSE, INT_MAX, 0, 0, shared_bindings()), "public"});
    // The negative request id has to keep its sign through both coders, and the error index names
    // the third binding.
    cases.push_back({"GetResponse with error",
                     pdu_of(SNMP_PDU_RESPONSE, -5, SNMP_ERR_NOSUCHNAME, 3, shared_bindings()),
                     "a much longer community string with spaces"});
    cases.push_back({"SET", pdu_of(SNMP_PDU_SET, 0x06AABC04, 0, 0, shared_bindings()), "private"});
    // With no bindings and an empty community, each variable part of the message has length zero.
    cases.push_back({"empty GET", pdu_of(SNMP_PDU_GET, 0, 0, 0, {}), ""});
    cases.push_back(
        {"Trap",
         trap_of({1, 3, 6, 1, 4, 1, 8072, 2, 3}, {127, 0, 0, 9}, 6, 17, 12345, shared_bindings()),
         "public"});
    // A time stamp this close to the top of the 32-bit range needs five content bytes, and this
    // trap has no bindings.
    cases.push_back({"coldStart Trap",
                     trap_of({1, 3, 6, 1, 4, 1, 8072, 2, 3}, {127, 0, 0, 9}, 0, 0, 0xFFFFFFF0u, {}),
                     "public"});
    return cases;
}

// The comparison is made on views, a form common to both libraries, so the two never have to share
// their own structures.
TEST(CoderVersusNetSnmp, NetSnmpDecodesWhatWeEncode) {
    for (const PduCase& c : pdu_cases()) {
        SCOPED_TRACE(c.label);
        Bytes ours = encode_message(c.view, c.community);
        ASSERT_FALSE(ours.empty());
        PduView theirs;
        std::string community;
        ASSERT_TRUE(netsnmp_decode(ours, &theirs, &community)) << to_hex(ours);
        EXPECT_EQ(theirs, c.view);
        EXPECT_EQ(community, c.community);
    }
}

// Our side decodes in two steps: the message gives the community and the bytes of the PDU, and a
// second call decodes those bytes. The message must stay alive until that call is done, as it is
// the message that hands out the PDU bytes.
TEST(CoderVersusNetSnmp, WeDecodeWhatNetSnmpEncodes) {
    for (const PduCase& c : pdu_cases()) {
        SCOPED_TRACE(c.label);
        Bytes theirs = netsnmp_encode(c.view, c.community);
        ASSERT_FALSE(theirs.empty());
        SnmpMessage* message = nullptr;
        ASSERT_EQ(snmp_message_decode(theirs.data(), static_cast<DWORD>(theirs.size()), &message),
                  SNMP_CODER_OK)
            << to_hex(theirs);
        // The string is built from pointer and length, so it doesn't depend on a terminator and
        // works for the empty community.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(message->community->bytes),
                              message->community->length),
                  c.community);
        SnmpPdu* pdu = nullptr;
        ASSERT_THAT(snmp_pdu_decode(message->pdu, message->pduLength, &pdu),
                    CoderIs(SNMP_CODER_OK));
        EXPECT_EQ(view_of(*pdu), c.view);
        snmp_pdu_free(pdu);
        snmp_message_free(message);
    }
}

// Both write minimal forms, so the bytes agree as well.
TEST(CoderVersusNetSnmp, BothEncodeTheSameBytes) {
    for (const PduCase& c : pdu_cases()) {
        SCOPED_TRACE(c.label);
        // This is stricter than the two tests above, which would also pass if one side wrote a
        // longer but valid length or integer. Hex text makes the differing byte visible when it
        // fails.
        EXPECT_EQ(to_hex(encode_message(c.view, c.community)),
                  to_hex(netsnmp_encode(c.view, c.community)));
    }
}

// The captured packets were written by Net-SNMP's tools; its library reads them as we do.
TEST(CoderVersusNetSnmp, FixturesReadTheSameInBoth) {
    for (const Fixture& f : fixture_packets()) {
        SCOPED_TRACE(f.name);
        PduView theirs;
        std::string community;
        ASSERT_TRUE(netsnmp_decode(f.bytes, &theirs, &community));
        // The result is held against the expectation stored with the fixture, so agreement doesn't
        // depend on our own decoder.
        EXPECT_EQ(theirs, f.expected);
    }
}

}  // namespace
