// Messages and PDUs: captured exchanges decode to what the tools showed and re-encode to the
// same bytes; every value type survives a round trip; what cannot be encoded is refused.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "snmplib/coder/snmp_coder.h"
#include "tests/support/coder/coder_packets.h"
#include "tests/support/status_matchers.h"

using namespace codertest;

namespace {

using zent_test::CoderIs;

// Decodes a whole datagram; fails the test when it does not decode.
PduView decode_view(const Bytes& bytes, std::string* community = nullptr) {
    SnmpMessage* message = nullptr;
    // EXPECT is used because ASSERT cannot return from a function with a result; the null checks
    // below return an empty view instead.
    EXPECT_EQ(snmp_message_decode(bytes.data(), static_cast<DWORD>(bytes.size()), &message),
              SNMP_CODER_OK);
    if (message == nullptr) {
        return {};
    }
    if (community != nullptr) {
        community->assign(reinterpret_cast<char*>(message->community->bytes),
                          message->community->length);
    }
    SnmpPdu* pdu = nullptr;
    EXPECT_THAT(snmp_pdu_decode(message->pdu, message->pduLength, &pdu), CoderIs(SNMP_CODER_OK));
    // The message is freed before the PDU is read, so a PDU that still pointed into the message's
    // bytes would be caught by the sanitizer build.
    snmp_message_free(message);
    if (pdu == nullptr) {
        return {};
    }
    PduView view = view_of(*pdu);
    snmp_pdu_free(pdu);
    return view;
}

TEST(CoderFixtures, CapturedPacketsDecodeToWhatTheToolsShowed) {
    for (const Fixture& f : fixture_packets()) {
        SCOPED_TRACE(f.name);
        std::string community;
        EXPECT_EQ(decode_view(f.bytes, &community), f.expected);
        EXPECT_EQ(community, f.community);
    }
}

// Encodes the fixture's expected view rather than a decoded one, so a decoder mistake cannot
// cancel out an encoder mistake. Comparing hex text makes a mismatch readable.
TEST(CoderFixtures, ReEncodingGivesTheCapturedBytes) {
    for (const Fixture& f : fixture_packets()) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(to_hex(encode_message(f.expected, f.community)), to_hex(f.bytes));
    }
}

TEST(CoderFixtures, DecodedMessagePointsAtItsOwnCopyOfThePdu) {
    const Fixture& f = fixture_packets()[1];
    // A private copy, because it is wiped below while the fixture's bytes are still needed for
    // comparison.
    Bytes bytes = f.bytes;
    SnmpMessage* message = nullptr;
    ASSERT_EQ(snmp_message_decode(bytes.data(), static_cast<DWORD>(bytes.size()), &message),
              SNMP_CODER_OK);
    std::memset(bytes.data(), 0, bytes.size());  // the message must not depend on the input
    // On the wire, version 0 means SNMPv1.
    EXPECT_EQ(message->version, 0);
    EXPECT_EQ(message->encodedLength, f.bytes.size());
    // The PDU is the last element of the message, so it must lie inside the message's own copy and
    // end exactly where that copy ends.
    ASSERT_GE(message->pdu, message->encoded);
    EXPECT_EQ(message->pdu + message->pduLength, message->encoded + message->encodedLength);
    EXPECT_EQ(message->pdu[0], SNMP_PDU_RESPONSE);
    SnmpPdu* pdu = nullptr;
    ASSERT_THAT(snmp_pdu_decode(message->pdu, message->pduLength, &pdu), CoderIs(SNMP_CODER_OK));
    EXPECT_EQ(view_of(*pdu), f.expected);
    snmp_pdu_free(pdu);
    snmp_message_free(message);
}

// Splitting checks the datagram as decoding does and points into the caller's bytes.
TEST(CoderFixtures, SplitMessagePointsIntoTheDatagram) {
    for (const Fixture& f : fixture_packets()) {
        SCOPED_TRACE(f.name);
        // The parts own nothing, so there is nothing to free after a split.
        SnmpMessageParts parts{};
        ASSERT_EQ(snmp_message_split(f.bytes.data(), static_cast<DWORD>(f.bytes.size()), &parts),
                  SNMP_CODER_OK);
        EXPECT_EQ(parts.version, 0);
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(parts.community), parts.communityLength),
            f.community);
        EXPECT_EQ(parts.pdu + parts.pduLength, f.bytes.data() + f.bytes.size());
        SnmpPdu* pdu = nullptr;
        ASSERT_THAT(snmp_pdu_decode(parts.pdu, parts.pduLength, &pdu), CoderIs(SNMP_CODER_OK));
        EXPECT_EQ(view_of(*pdu), f.expected);
        snmp_pdu_free(pdu);

        // One byte after the outer sequence is enough for a refusal, and the caller's parts must
        // then still hold no PDU pointer.
        Bytes longer = f.bytes;
        longer.push_back(0);
        SnmpMessageParts untouched{};
        EXPECT_EQ(snmp_message_split(longer.data(), static_cast<DWORD>(longer.size()), &untouched),
                  SNMP_CODER_TRAILING);
        EXPECT_EQ(untouched.pdu, nullptr);
    }
}

// Eight arcs that differ only in the last one, so each binding in a test can have its own name.
std::vector<uint32_t> name_of(uint32_t last) {
    return {1, 3, 6, 1, 4, 1, 99, last};
}

TEST(CoderValues, EveryValueTypeRoundTrips) {
    // Holds each byte value once, zero included, so treating the value as a C string would cut it
    // short. At 256 bytes it also needs a two-byte length, 82 01 00.
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) {
        all[i] = static_cast<uint8_t>(i);
    }
    // The values sit at the edges of their encodings. INT_MIN takes four bytes, while the Gauge
    // 0x80000000 takes five, 00 80 00 00 00, because its top bit would otherwise read as a sign.
    // The arc 0xFFFFFFFF takes five base-128 bytes, and {0, 0} packs into the single byte 0.
    std::vector<BindingView> bindings = {
        integer_binding(name_of(1), SNMP_TYPE_INTEGER, 0),
        integer_binding(name_of(2), SNMP_TYPE_INTEGER, INT_MAX),
        integer_binding(name_of(3), SNMP_TYPE_INTEGER, INT_MIN),
        integer_binding(name_of(4), SNMP_TYPE_INTEGER, -1),
        octets_binding(name_of(5), SNMP_TYPE_OCTET_STRING, {}),
        octets_binding(name_of(6), SNMP_TYPE_OCTET_STRING, all),
        null_binding(name_of(7)),
        oid_binding(name_of(8), {1, 3, 6, 1, 4, 1, 0xFFFFFFFFu, 0}),
        oid_binding(name_of(9), {0, 0}),
        octets_binding(name_of(10), SNMP_TYPE_IPADDRESS, {192, 168, 255, 0}),
        integer_binding(name_of(11), SNMP_TYPE_COUNTER, 0),
        integer_binding(name_of(12), SNMP_TYPE_COUNTER, 0xFFFFFFFFu),
        integer_binding(name_of(13), SNMP_TYPE_GAUGE, 0x80000000u),
        integer_binding(name_of(14), SNMP_TYPE_TIMETICKS, 0),
        integer_binding(name_of(15), SNMP_TYPE_TIMETICKS, 0xFFFFFFFFu),
        octets_binding(name_of(16), SNMP_TYPE_OPAQUE, {0x04, 0x01, 0x41}),
        octets_binding(name_of(17), SNMP_TYPE_OCTET_STRING_CONSTRUCTED, {'a', 'b', 0}),
        octets_binding(name_of(18), SNMP_TYPE_IPADDRESS_CONSTRUCTED, {10, 0, 0, 1}),
        octets_binding(name_of(19), SNMP_TYPE_OPAQUE_CONSTRUCTED, {}),
        octets_binding(name_of(20), SNMP_TYPE_OCTET_STRING_CONSTRUCTED, all),
    };
    // These four types share one layout of request id, error status, error index and bindings. A
    // trap has other fields and is covered by CoderTrap.
    for (int type : {SNMP_PDU_GET, SNMP_PDU_GETNEXT, SNMP_PDU_RESPONSE, SNMP_PDU_SET}) {
        SCOPED_TRACE(type);
        PduView view;
        view.type = type;
        // A negative id shows that the sign survives.
        view.requestId = -123456789;
        view.errorStatus = 5;
        view.errorIndex = 20;
        view.bindings = bindings;
        Bytes bytes = encode_message(view, "public");
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(decode_view(bytes), view);
    }
}

// The value is held in a signed field but encoded as unsigned. The bits of -2 are ff ff ff fe, and
// the leading 00 keeps the top bit from reading as a sign, which gives five content bytes.
TEST(CoderValues, TimeTicksAboveTheSignedRangeKeepTheirBits) {
    DWORD arcs[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
    SnmpPdu* pdu = snmp_pdu_create(SNMP_PDU_RESPONSE, 1, 0, 0);
    SnmpOid* name = snmp_oid_create(arcs, 9);
    SnmpValue ticks{};
    ticks.type = SNMP_TYPE_TIMETICKS;
    ticks.signedValue = -2;  // 4294967294 ticks on the wire
    snmp_pdu_append(pdu, snmp_varbind_create(name, &ticks));
    // The binding has its own copy of the name, so the name is freed here; the binding itself
    // belongs to the PDU after the append.
    snmp_oid_free(name);
    ASSERT_THAT(snmp_pdu_encode(pdu), CoderIs(SNMP_CODER_OK));
    Bytes encoded(pdu->encoded, pdu->encoded + pdu->encodedLength);
    // The value is the last element of the only binding, so it ends the encoding: tag, length and
    // five content bytes make seven.
    EXPECT_EQ(to_hex(Bytes(encoded.end() - 7, encoded.end())), "43 05 00 ff ff ff fe");
    SnmpPdu* back = nullptr;
    ASSERT_EQ(snmp_pdu_decode(encoded.data(), static_cast<DWORD>(encoded.size()), &back),
              SNMP_CODER_OK);
    EXPECT_EQ(back->first->value.signedValue, -2);
    snmp_pdu_free(back);
    snmp_pdu_free(pdu);
}

// A constructed string carries its primitive tag plus 0x20, so 0x04 becomes 0x24, and its content
// is a run of further strings. Decoding joins the innermost contents in order but keeps the
// constructed type, so the view still tells which form arrived.
TEST(CoderValues, ConstructedStringsJoinTheirSegments) {
    // The first byte packs two arcs: 0x2B is 43, or 1 * 40 + 3, so the name reads 1.3.6.1.4.1.
    const Bytes name = oid_item({0x2B, 6, 1, 4, 1});
    struct Case {
        const char* label;
        Bytes value;
        int type;
        Bytes bytes;
    } cases[] = {
        {"two segments", tlv(0x24, tlv(0x04, text("ab")) + tlv(0x04, text("cd"))),
         SNMP_TYPE_OCTET_STRING_CONSTRUCTED, text("abcd")},
        {"nested segments",
         tlv(0x24, tlv(0x04, text("a")) + tlv(0x24, tlv(0x04, text("b")) + tlv(0x04, {})) +
                       tlv(0x04, text("c"))),
         SNMP_TYPE_OCTET_STRING_CONSTRUCTED, text("abc")},
        {"no segment", tlv(0x64, {}), SNMP_TYPE_OPAQUE_CONSTRUCTED, {}},
        {"address in two segments",
         tlv(0x60, tlv(0x04, {10, 1}) + tlv(0x04, {2, 3})),
         SNMP_TYPE_IPADDRESS_CONSTRUCTED,
         {10, 1, 2, 3}},
        {"four levels", tlv(0x24, tlv(0x24, tlv(0x24, tlv(0x24, tlv(0x04, text("deep")))))),
         SNMP_TYPE_OCTET_STRING_CONSTRUCTED, text("deep")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each value is wrapped in a whole message, so it takes the same path as a received
        // datagram.
        PduView view = decode_view(message_item(response_item(binding_item(name, c.value))));
        ASSERT_EQ(view.bindings.size(), 1u);
        EXPECT_EQ(view.bindings[0].type, c.type);
        EXPECT_EQ(view.bindings[0].bytes, c.bytes);
    }
}

// Encodings that are not the shortest or not strictly right, but have one sensible reading. Four
// ff bytes would be -1 as a signed number, yet a Counter cannot be negative, so they read as
// 4294967295. The bytes 00 00 2a are 42, and the length 82 00 02 is simply 2.
TEST(CoderValues, LenientFormsFromAgentsDecode) {
    const Bytes name = oid_item({0x2B, 6, 1, 4, 1});
    struct Case {
        const char* label;
        Bytes value;
        BindingView expected;
    } cases[] = {
        {"Counter without its leading zero", tlv(0x41, {0xFF, 0xFF, 0xFF, 0xFF}),
         integer_binding({1, 3, 6, 1, 4, 1}, SNMP_TYPE_COUNTER, 0xFFFFFFFFu)},
        {"padded INTEGER", tlv(0x02, {0x00, 0x00, 0x2A}),
         integer_binding({1, 3, 6, 1, 4, 1}, SNMP_TYPE_INTEGER, 42)},
        {"long-form length", Bytes{0x04, 0x82, 0x00, 0x02, 'h', 'i'},
         octets_binding({1, 3, 6, 1, 4, 1}, SNMP_TYPE_OCTET_STRING, text("hi"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PduView view = decode_view(message_item(response_item(binding_item(name, c.value))));
        ASSERT_EQ(view.bindings.size(), 1u);
        EXPECT_EQ(view.bindings[0], c.expected);
    }
}

TEST(CoderEncode, RefusesWhatHasNoSnmpV1Form) {
    DWORD good[] = {1, 3, 6, 1};
    // BER packs the first two arcs as first * 40 + second, which only has room for a first arc of
    // 0, 1 or 2.
    DWORD badFirst[] = {3, 1};
    BYTE address[] = {1, 2, 3};
    struct Case {
        const char* label;
        SHORT type;
        const DWORD* oid;
        DWORD oidCount;
        DWORD octetsLength;
        LONG status;
    } cases[] = {
        {"noSuchName marker", SNMP_TYPE_NO_SUCH_NAME, nullptr, 0, 0, SNMP_CODER_BAD_TYPE},
        {"unknown type", 0x46, nullptr, 0, 0, SNMP_CODER_BAD_TYPE},
        {"OID value with first arc 3", SNMP_TYPE_OBJECT_ID, badFirst, 2, 0, SNMP_CODER_BAD_OID},
        {"OID value without components", SNMP_TYPE_OBJECT_ID, good, 0, 0, SNMP_CODER_BAD_OID},
        {"IpAddress of 3 bytes", SNMP_TYPE_IPADDRESS, nullptr, 0, 3, SNMP_CODER_BAD_VALUE},
        {"constructed IpAddress of 3 bytes", SNMP_TYPE_IPADDRESS_CONSTRUCTED, nullptr, 0, 3,
         SNMP_CODER_BAD_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SnmpPdu* pdu = snmp_pdu_create(SNMP_PDU_SET, 1, 0, 0);
        SnmpOid* name = snmp_oid_create(good, 4);
        // A binding that is not at fault comes first, so the encoder must find the bad one further
        // on and still leave no partial encoding.
        snmp_pdu_append(pdu, snmp_varbind_create(name, nullptr));
        // Set the value in place: varbind_create would refuse an unknown type already.
        SnmpVarBind* binding = snmp_varbind_create(name, nullptr);
        binding->value.type = c.type;
        if (c.oid != nullptr) {
            binding->value.oid = snmp_oid_create(c.oid, c.oidCount);
        }
        if (c.octetsLength != 0) {
            binding->value.octets = snmp_octets_create(address, c.octetsLength);
        }
        snmp_pdu_append(pdu, binding);
        EXPECT_EQ(snmp_pdu_encode(pdu), c.status);
        EXPECT_EQ(pdu->encoded, nullptr);
        // The message encoded in one block refuses it alike.
        SnmpOctets community{nullptr, 0};
        // Both outputs start with values other than null and zero, so the checks below prove that
        // a refusal clears them. A caller can then free the pointer without looking at the status.
        BYTE* bytes = address;
        DWORD length = 9;
        EXPECT_EQ(snmp_pdu_encode_message(pdu, 0, &community, &bytes, &length), c.status);
        EXPECT_EQ(bytes, nullptr);
        EXPECT_EQ(length, 0u);
        snmp_oid_free(name);
        // Also releases both bindings, with the OID or octets put into the second one by hand.
        snmp_pdu_free(pdu);
    }
}

TEST(CoderEncode, RefusesBindingNamesWithoutABerForm) {
    // Under a first arc of 0 or 1 the second arc may be at most 39. Here 1 * 40 + 40 gives 80,
    // which a decoder would read as 2.0.
    DWORD badSecond[] = {1, 40, 1};
    SnmpPdu* pdu = snmp_pdu_create(SNMP_PDU_GET, 1, 0, 0);
    SnmpOid* name = snmp_oid_create(badSecond, 3);
    snmp_pdu_append(pdu, snmp_varbind_create(name, nullptr));
    EXPECT_THAT(snmp_pdu_encode(pdu), CoderIs(SNMP_CODER_BAD_OID));
    snmp_oid_free(name);
    snmp_pdu_free(pdu);
    EXPECT_THAT(snmp_pdu_encode(nullptr), CoderIs(SNMP_CODER_BAD_ARGUMENT));
}

TEST(CoderEncode, EncodingReplacesTheEarlierOneAndCanBeReleased) {
    SnmpPdu* pdu = snmp_pdu_create(SNMP_PDU_GET, 1, 0, 0);
    ASSERT_THAT(snmp_pdu_encode(pdu), CoderIs(SNMP_CODER_OK));
    EXPECT_EQ(to_hex(Bytes(pdu->encoded, pdu->encoded + pdu->encodedLength)),
              "a0 0b 02 01 01 02 01 00 02 01 00 30 00");
    // Changing a field does not touch the stored encoding; only the next encode call does. 300 is
    // 0x012c and needs two bytes, so the PDU's length grows from 0b to 0c.
    pdu->requestId = 300;
    ASSERT_THAT(snmp_pdu_encode(pdu), CoderIs(SNMP_CODER_OK));
    EXPECT_EQ(to_hex(Bytes(pdu->encoded, pdu->encoded + pdu->encodedLength)),
              "a0 0c 02 02 01 2c 02 01 00 02 01 00 30 00");
    snmp_pdu_release_encoding(pdu);
    EXPECT_EQ(pdu->encoded, nullptr);
    // Released separately from the PDU, which stays valid and is freed below.
    EXPECT_EQ(pdu->encodedLength, 0u);
    snmp_pdu_free(pdu);
}

// The message is built around the PDU's stored bytes, so snmp_pdu_encode has to come first. A PDU
// without them gets its own status, distinct from the one for a null argument.
TEST(CoderEncode, MessageNeedsAnEncodedPdu) {
    SnmpOctets* community = snmp_octets_from_string("public");
    SnmpMessage* message = snmp_message_create(0, community);
    SnmpPdu* pdu = snmp_pdu_create(SNMP_PDU_GET, 1, 0, 0);
    EXPECT_THAT(snmp_message_encode(message, pdu), CoderIs(SNMP_CODER_NOT_ENCODED));
    EXPECT_THAT(snmp_message_encode(message, nullptr), CoderIs(SNMP_CODER_BAD_ARGUMENT));
    ASSERT_THAT(snmp_pdu_encode(pdu), CoderIs(SNMP_CODER_OK));
    ASSERT_THAT(snmp_message_encode(message, pdu), CoderIs(SNMP_CODER_OK));
    EXPECT_NE(pdu->encoded, nullptr);  // the PDU keeps its own encoding
    // The length 0x18 is 24: 3 bytes of version, 8 of community and 13 of PDU.
    EXPECT_EQ(to_hex(Bytes(message->encoded, message->encoded + message->encodedLength)),
              "30 18 02 01 00 04 06 70 75 62 6c 69 63 a0 0b 02 01 01 02 01 00 02 01 00 30 00");
    snmp_pdu_free(pdu);
    snmp_message_free(message);
    // The message took ownership of neither the community nor the PDU, so all three are freed one
    // by one.
    snmp_octets_free(community);
}

TEST(CoderEncode, LongPdusUseLongLengthsAndRoundTrip) {
    // More bindings than the encoder keeps sizes for on the stack, and a message over 256
    // bytes so that every sequence above the bindings needs a two-byte length.
    PduView view;
    view.type = SNMP_PDU_RESPONSE;
    view.requestId = 77;
    // The values grow from 0 to 117 bytes, 2340 in all. The last binding holds 9 bytes of name and
    // 119 of value, 128 together, which is just past the 127 that a one-byte length can express.
    for (uint32_t i = 0; i < 40; ++i) {
        view.bindings.push_back(
            octets_binding(name_of(i), SNMP_TYPE_OCTET_STRING, Bytes(i * 3, 'z')));
    }
    Bytes bytes = encode_message(view, "public");
    ASSERT_GT(bytes.size(), 2000u);
    EXPECT_EQ(bytes[1], 0x82);
    // The length is big-endian and leaves out the four header bytes: the tag, 0x82 and the two
    // length bytes themselves.
    EXPECT_EQ(static_cast<size_t>(bytes[2] << 8 | bytes[3]), bytes.size() - 4);
    EXPECT_EQ(decode_view(bytes), view);
}

TEST(CoderTrap, TrapFieldsRoundTrip) {
    PduView trap;
    trap.type = SNMP_PDU_TRAP;
    // The last arc is the largest 32-bit one, and the time stamp below has its top bit set, so
    // both show any loss through a signed type.
    trap.enterprise = {1, 3, 6, 1, 4, 1, 99, 0xFFFFFFFFu};
    trap.agentAddress = {10, 20, 30, 40};
    trap.genericTrap = 6;
    trap.specificTrap = INT_MAX;
    trap.timeStamp = 0xFFFFFFFFu;
    trap.bindings = {integer_binding(name_of(1), SNMP_TYPE_GAUGE, 3)};
    Bytes bytes = encode_message(trap, "traps");
    ASSERT_FALSE(bytes.empty());
    std::string community;
    EXPECT_EQ(decode_view(bytes, &community), trap);
    EXPECT_EQ(community, "traps");
}

}  // namespace

namespace {

// A decoded message keeps the datagram inside its own allocation; encoding a PDU into it
// replaces that with a separate block, and both must be released exactly once.
TEST(CoderMessage, ADecodedMessageCanBeEncodedAgain) {
    const Fixture& f = fixture_packets()[0];
    SnmpMessage* message = nullptr;
    ASSERT_EQ(snmp_message_decode(f.bytes.data(), static_cast<DWORD>(f.bytes.size()), &message),
              SNMP_CODER_OK);
    SnmpPdu* pdu = nullptr;
    ASSERT_THAT(snmp_pdu_decode(message->pdu, message->pduLength, &pdu), CoderIs(SNMP_CODER_OK));
    // A changed id makes the new encoding differ from the captured datagram, so stale bytes would
    // fail the comparison below.
    pdu->requestId = 7;
    ASSERT_THAT(snmp_pdu_encode(pdu), CoderIs(SNMP_CODER_OK));
    // The first round replaces the datagram kept inside the message's allocation, the second
    // replaces the separate block left by the first. The two have to be released differently.
    for (int round = 0; round < 2; ++round) {
        ASSERT_THAT(snmp_message_encode(message, pdu), CoderIs(SNMP_CODER_OK));
        // The pointer referred to the decoded datagram, which is no longer the message's encoding,
        // so it must not stay behind.
        EXPECT_EQ(message->pdu, nullptr);
        PduView expected = f.expected;
        expected.requestId = 7;
        EXPECT_EQ(decode_view(Bytes(message->encoded, message->encoded + message->encodedLength)),
                  expected);
    }
    snmp_pdu_free(pdu);
    snmp_message_free(message);
}

// The message encoded in one block carries exactly the bytes of the message built around
// the PDU's own encoding, for every captured packet, a long PDU and a trap; the PDU keeps
// no encoding.
TEST(CoderMessage, OneBlockEncodingGivesTheSameBytes) {
    std::vector<std::pair<PduView, std::string>> cases;
    for (const Fixture& f : fixture_packets())
        cases.emplace_back(f.expected, f.community);
    PduView longView;
    longView.type = SNMP_PDU_GETNEXT;
    longView.requestId = -5;
    // Values run from 0 to 351 bytes, so single bindings need one, two and three bytes for their
    // lengths. A size computed wrongly for one of these forms would shift the bytes after it.
    for (uint32_t i = 0; i < 40; ++i)
        longView.bindings.push_back(
            octets_binding(name_of(i), SNMP_TYPE_OCTET_STRING, Bytes(i * 9, 'q')));
    cases.emplace_back(longView, "a longer community of sorts");
    PduView trap;
    trap.type = SNMP_PDU_TRAP;
    trap.enterprise = {1, 3, 6, 1, 4, 1, 99};
    trap.agentAddress = {10, 0, 0, 1};
    trap.genericTrap = 6;
    trap.specificTrap = 3;
    trap.bindings = {integer_binding(name_of(1), SNMP_TYPE_INTEGER, -1)};
    // The empty community checks that a string of length zero still gets its tag and length.
    cases.emplace_back(trap, "");
    for (const auto& [view, communityText] : cases) {
        SCOPED_TRACE(communityText);
        SnmpPdu* pdu = build_pdu(view);
        ASSERT_NE(pdu, nullptr);
        // Lives on the stack and borrows the text's bytes, so it must not be passed to
        // snmp_octets_free.
        SnmpOctets community{reinterpret_cast<BYTE*>(const_cast<char*>(communityText.data())),
                             static_cast<DWORD>(communityText.size())};
        BYTE* bytes = nullptr;
        DWORD length = 0;
        ASSERT_THAT(snmp_pdu_encode_message(pdu, 0, &community, &bytes, &length),
                    CoderIs(SNMP_CODER_OK));
        EXPECT_EQ(pdu->encoded, nullptr);
        const std::string expected = to_hex(encode_message(view, communityText));
        EXPECT_EQ(to_hex(Bytes(bytes, bytes + length)), expected);
        // The block belongs to the caller and is released with free, not through the PDU.
        std::free(bytes);

        // Into the caller's room: there when it fits (to the byte), a block of its own when
        // it does not.
        std::vector<BYTE> room(length + 8, 0xEE);
        // The first size fits exactly and the second is one byte short, which pins the boundary: a
        // check off by one in either direction fails one of the two rounds.
        for (const DWORD roomSize : {length, length - 1}) {
            SCOPED_TRACE(roomSize);
            BYTE* placed = nullptr;
            DWORD placedLength = 0;
            ASSERT_THAT(snmp_pdu_encode_message_into(pdu, 0, &community, room.data(), roomSize,
                                                     &placed, &placedLength),
                        CoderIs(SNMP_CODER_OK));
            EXPECT_EQ(to_hex(Bytes(placed, placed + placedLength)), expected);
            // The returned pointer is how a caller learns which case it got. Only a pointer that
            // differs from the room may be freed.
            EXPECT_EQ(placed == room.data(), roomSize == length);
            EXPECT_EQ(room[length], 0xEE);  // nothing written past the message
            if (placed != room.data())
                std::free(placed);
        }
        snmp_pdu_free(pdu);
    }
}

// The name of a binding is part of the binding's allocation; a holder that puts its own
// name in place hands that one to the binding, which releases it.
TEST(CoderVarBindName, ANameReplacedByTheHolderIsReleasedWithTheBinding) {
    const Fixture& f = fixture_packets()[1];
    SnmpPdu* pdu = nullptr;
    ASSERT_THAT(decode_datagram(f.bytes, &pdu), CoderIs(SNMP_CODER_OK));
    DWORD arcs[] = {1, 3, 6, 1, 4, 1, 99, 1};
    // The old name is overwritten without being freed, because it has no allocation of its own;
    // freeing it would hand free a pointer into the middle of the binding's block.
    pdu->first->name = snmp_oid_create(arcs, 8);
    SnmpPdu* copy = snmp_pdu_copy(pdu);
    ASSERT_NE(copy, nullptr);
    // The copy has to take the name from the pointer now in place, not from the room inside the
    // binding where the decoded name still lies.
    EXPECT_EQ(copy->first->name->count, 8);
    EXPECT_EQ(copy->first->name->components[7], 1u);
    // A name that was left alone must be copied just as well.
    EXPECT_EQ(snmp_oid_compare(copy->last->name, pdu->last->name), 0);
    snmp_pdu_free(copy);
    snmp_pdu_free(pdu);  // the sanitizer build reports a leak or a bad free here
}

// A decoded string value lives in its binding's block: clearing the value, replacing it,
// copying the binding and freeing the PDU must each leave every byte where it belongs.
TEST(CoderVarBindValue, ADecodedStringValueGoesWithItsBinding) {
    PduView view;
    view.type = SNMP_PDU_RESPONSE;
    view.requestId = 7;
    // Covers the three primitive string types, and an empty string, which has a record but no
    // bytes to place in the block.
    view.bindings = {octets_binding(name_of(1), SNMP_TYPE_OCTET_STRING, {'a', 'b', 'c'}),
                     octets_binding(name_of(2), SNMP_TYPE_OCTET_STRING, {}),
                     octets_binding(name_of(3), SNMP_TYPE_IPADDRESS, {10, 0, 0, 9}),
                     octets_binding(name_of(4), SNMP_TYPE_OPAQUE, {0x04, 0x01, 0x41})};
    const Bytes bytes = encode_message(view, "public");
    SnmpPdu* pdu = nullptr;
    ASSERT_THAT(decode_datagram(bytes, &pdu), CoderIs(SNMP_CODER_OK));
    ASSERT_EQ(view_of(*pdu), view);

    // Copied while the values still lie in their bindings, so the copy has to allocate records of
    // its own instead of taking over pointers into the original's blocks.
    SnmpPdu* copy = snmp_pdu_copy(pdu);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->first->value.octets->inBinding, 0u);  // a copy owns its own record

    // The first value cleared, as a walk does before asking for the next names; the second
    // replaced by a value the holder made.
    snmp_value_clear(&pdu->first->value);
    EXPECT_EQ(pdu->first->value.octets, nullptr);
    snmp_value_clear(&pdu->first->next->value);
    const BYTE made[] = {'x', 'y'};
    pdu->first->next->value.type = SNMP_TYPE_OCTET_STRING;
    // This record is a separate allocation, unlike the one it replaces, so freeing the PDU must
    // release it as well as the block. The last two bindings keep their decoded values, so one
    // call to free meets cleared, replaced and untouched values together.
    pdu->first->next->value.octets = snmp_octets_create(made, 2);
    snmp_pdu_free(pdu);  // the sanitizer build reports a leak or a bad free here

    EXPECT_EQ(view_of(*copy), view);  // the copy's bytes outlive the decoded PDU
    snmp_pdu_free(copy);
}

}  // namespace
