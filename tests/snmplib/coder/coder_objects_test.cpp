// The coder's objects: construction limits, text forms of octet strings, deep copies and
// list keeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "snmplib/coder/snmp_coder.h"
#include "tests/support/status_matchers.h"

namespace {

using zent_test::CoderIs;

// 484 is the largest length either object takes, and zero is allowed. 65537 is tried because its
// low 16 bits are 1, so a length narrowed before the limit is checked would slip through.
TEST(CoderLimits, OctetStringsAndOidsStopBelow485) {
    std::vector<BYTE> bytes(485, 'a');
    std::vector<DWORD> components(485, 1);
    for (DWORD n : {0u, 1u, 484u}) {
        SCOPED_TRACE(n);
        SnmpOctets* octets = snmp_octets_create(bytes.data(), n);
        ASSERT_NE(octets, nullptr);
        EXPECT_EQ(octets->length, n);
        if (n != 0) {
            EXPECT_EQ(std::memcmp(octets->bytes, bytes.data(), n), 0);
        }
        snmp_octets_free(octets);
        SnmpOid* oid = snmp_oid_create(components.data(), n);
        ASSERT_NE(oid, nullptr);
        EXPECT_EQ(oid->count, n);
        snmp_oid_free(oid);
    }
    for (DWORD n : {485u, 486u, 65536u + 1u}) {
        SCOPED_TRACE(n);
        // Some of these lengths exceed the source arrays, so the refusal has to come before any
        // element is copied.
        EXPECT_EQ(snmp_octets_create(bytes.data(), n), nullptr);
        EXPECT_EQ(snmp_oid_create(components.data(), n), nullptr);
    }
    std::string text(485, 'x');
    EXPECT_EQ(snmp_octets_from_string(text.c_str()), nullptr);
    // One character fewer brings the text to the limit of 484, the longest that is accepted.
    text.pop_back();
    SnmpOctets* octets = snmp_octets_from_string(text.c_str());
    ASSERT_NE(octets, nullptr);
    EXPECT_EQ(octets->length, 484u);
    snmp_octets_free(octets);
}

// The two create functions are given a length here because null data with a length of 3 has
// nothing to copy from. The text forms have no length argument, so for them null alone is the
// error.
TEST(CoderLimits, NullDataWithALengthIsRefused) {
    EXPECT_EQ(snmp_octets_create(nullptr, 3), nullptr);
    EXPECT_EQ(snmp_oid_create(nullptr, 3), nullptr);
    EXPECT_EQ(snmp_octets_from_string(nullptr), nullptr);
    EXPECT_EQ(snmp_octets_from_hex(nullptr), nullptr);
}

// The length is 6 for "public": the terminator is neither counted nor needed by the reader of the
// octets.
TEST(CoderOctets, FromStringTakesTheBytesWithoutTheNul) {
    SnmpOctets* octets = snmp_octets_from_string("public");
    ASSERT_NE(octets, nullptr);
    ASSERT_EQ(octets->length, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(octets->bytes), 6), "public");
    snmp_octets_free(octets);
}

// Each value is one or two hex digits in either case, so "A" is the byte 0x0A. Values are
// separated by runs of spaces or tabs, which may also stand at both ends. Forty values are
// accepted and forty-one are refused.
TEST(CoderOctets, HexTextOfBlankSeparatedValues) {
    struct Case {
        const char* text;
        std::vector<BYTE> bytes;
    } good[] = {
        {"0a ff 00", {0x0A, 0xFF, 0x00}},
        {"A", {0x0A}},
        {"  7f\t1  C3 ", {0x7F, 0x01, 0xC3}},
        {"00", {0x00}},
        {"1 2 3 4 5 6 7 8 9 a b c d e f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 "
         "23 24 25 26 27 28",
         {}},  // 40 values: filled in below
    };
    // Entry 4 is the forty-value text, whose bytes run from 1 to 0x28. The index has to follow if
    // entries are added before it.
    for (BYTE i = 1; i <= 40; ++i) {
        good[4].bytes.push_back(i);
    }
    for (const Case& c : good) {
        SCOPED_TRACE(c.text);
        SnmpOctets* octets = snmp_octets_from_hex(c.text);
        ASSERT_NE(octets, nullptr);
        EXPECT_EQ(std::vector<BYTE>(octets->bytes, octets->bytes + octets->length), c.bytes);
        snmp_octets_free(octets);
    }

    std::string fortyOne;
    for (int i = 0; i < 41; ++i) {
        fortyOne += "ab ";
    }
    // Text without a single value is refused rather than turned into empty octets. Other
    // separators, a newline, a sign, a 0x prefix and a third digit are refused as well, and one
    // bad value spoils the whole text, as in "0a ff zz".
    const char* bad[] = {
        "",         "   ",   "0a:ff", "0a,ff",   "123", "0x0a", "g1",
        "0a ff zz", "0a-ff", "ff\n",  "0a  ff.", "-1",  "+1",   fortyOne.c_str(),
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(snmp_octets_from_hex(text), nullptr);
    }
}

// Components compare as numbers, so 2 sorts before 10 although it would sort after it as text.
// When one OID runs out first, the shorter one comes first, and null comes before a real OID.
TEST(CoderOid, CompareOrdersByComponentsThenLength) {
    DWORD a[] = {1, 3, 6, 1, 2};
    DWORD b[] = {1, 3, 6, 1, 10};
    SnmpOid* shortOid = snmp_oid_create(a, 4);
    SnmpOid* oidA = snmp_oid_create(a, 5);
    SnmpOid* oidB = snmp_oid_create(b, 5);
    EXPECT_LT(snmp_oid_compare(oidA, oidB), 0);
    EXPECT_GT(snmp_oid_compare(oidB, oidA), 0);
    EXPECT_LT(snmp_oid_compare(shortOid, oidA), 0);
    EXPECT_EQ(snmp_oid_compare(oidA, oidA), 0);
    EXPECT_LT(snmp_oid_compare(nullptr, oidA), 0);
    EXPECT_TRUE(snmp_oid_is_prefix(shortOid, oidA));
    EXPECT_TRUE(snmp_oid_is_prefix(shortOid, oidB));
    // An OID counts as a prefix of itself, but a longer one is never a prefix of a shorter one.
    EXPECT_TRUE(snmp_oid_is_prefix(oidA, oidA));
    EXPECT_FALSE(snmp_oid_is_prefix(oidA, shortOid));
    EXPECT_FALSE(snmp_oid_is_prefix(oidA, oidB));
    snmp_oid_free(shortOid);
    snmp_oid_free(oidA);
    snmp_oid_free(oidB);
}

// Every length up to a few runs of four components, and a difference at every position of
// each (alone, or followed by one the other way): the order, the prefix test and the shared
// run agree with a plain component-by-component reading.
TEST(CoderOid, CompareAndPrefixAgreeWithComponentOrderAtEveryPosition) {
    for (DWORD length = 0; length <= 11; ++length) {
        std::vector<DWORD> base(length);
        for (DWORD i = 0; i < length; ++i)
            base[i] = 100 + i;
        for (DWORD shorter = 0; shorter <= length; ++shorter) {
            // The position equal to length stands for no difference at all.
            for (DWORD at = 0; at <= length; ++at) {
                for (const bool nextToo : {false, true}) {
                    std::vector<DWORD> other(base);
                    // Even positions change by 1 and odd ones by 0x10000, so differences occur
                    // both in the low and in the high half of a component. A comparison that
                    // looked at 16 bits only would miss the second kind: at position 1, 101
                    // becomes 65637.
                    if (at < length)
                        other[at] += (at % 2 == 0) ? 1u : 0x10000u;
                    // The following component moves the other way, so the first difference must
                    // decide alone. With position 2, 102 becomes 103 and 103 becomes 53: the
                    // changed OID is still the greater one. Components start at 100, so taking
                    // away 50 can't wrap.
                    if (nextToo && at + 1 < length)
                        other[at + 1] -= 50;
                    // The cut comes after the changes. When the changed position lies beyond the
                    // new length, what is left is an unchanged prefix of base, which covers the
                    // prefix and equality cases.
                    other.resize(shorter);
                    SCOPED_TRACE(testing::Message()
                                 << "length " << length << " other " << shorter << " differs at "
                                 << at << " next too " << nextToo);
                    // other is never longer than base, so its length is the number of components
                    // both have, and the two-range algorithms below stay inside base.
                    const DWORD common = shorter;
                    const auto mismatch = std::mismatch(other.begin(), other.end(), base.begin());
                    EXPECT_EQ(snmp_components_shared(base.data(), other.data(), common),
                              static_cast<DWORD>(mismatch.first - other.begin()));
                    SnmpOid* a = snmp_oid_create(base.data(), length);
                    SnmpOid* b = snmp_oid_create(other.data(), shorter);
                    const bool less = std::lexicographical_compare(base.begin(), base.end(),
                                                                   other.begin(), other.end());
                    const bool greater = std::lexicographical_compare(other.begin(), other.end(),
                                                                      base.begin(), base.end());
                    const int expected = less ? -1 : greater ? 1 : 0;
                    const int got = snmp_oid_compare(a, b);
                    // Only the sign of the result is compared, as the size of a nonzero result
                    // isn't part of the contract.
                    EXPECT_EQ((got > 0) - (got < 0), expected);
                    const int back = snmp_oid_compare(b, a);
                    // Swapping the arguments must flip the sign, and leave zero as it is.
                    EXPECT_EQ((back > 0) - (back < 0), -expected);
                    const bool prefix = std::equal(other.begin(), other.end(), base.begin());
                    EXPECT_EQ(snmp_oid_is_prefix(b, a), prefix);
                    snmp_oid_free(a);
                    snmp_oid_free(b);
                }
            }
        }
    }
}

// Every octet type, in its primitive and its constructed form, has to get its own octets, and an
// object identifier its own components. The two types that own nothing check that a plain copy
// still works.
TEST(CoderValue, CopiesAreDeepForEveryOwningType) {
    DWORD arcs[] = {1, 3, 6, 1, 4, 1, 99};
    BYTE data[] = {10, 0, 0, 1};
    struct Case {
        SHORT type;
        bool ownsOctets;
        bool ownsOid;
    } cases[] = {
        {SNMP_TYPE_OCTET_STRING, true, false},
        {SNMP_TYPE_IPADDRESS, true, false},
        {SNMP_TYPE_OPAQUE, true, false},
        {SNMP_TYPE_OCTET_STRING_CONSTRUCTED, true, false},
        {SNMP_TYPE_IPADDRESS_CONSTRUCTED, true, false},
        {SNMP_TYPE_OPAQUE_CONSTRUCTED, true, false},
        {SNMP_TYPE_OBJECT_ID, false, true},
        {SNMP_TYPE_INTEGER, false, false},
        {SNMP_TYPE_NO_SUCH_NAME, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SnmpValue source{};
        source.type = c.type;
        // Set for all types, including those that own memory, because the copy has to carry the
        // number over whatever the type is.
        source.signedValue = -7;
        if (c.ownsOctets) {
            source.octets = snmp_octets_create(data, 4);
        }
        if (c.ownsOid) {
            source.oid = snmp_oid_create(arcs, 7);
        }
        SnmpValue copy{};
        ASSERT_THAT(snmp_value_copy(&copy, &source), CoderIs(SNMP_CODER_OK));
        EXPECT_EQ(copy.type, c.type);
        EXPECT_EQ(copy.signedValue, -7);
        snmp_value_clear(&source);  // the copy must not share anything with the source
        if (c.ownsOctets) {
            ASSERT_NE(copy.octets, nullptr);
            EXPECT_EQ(std::vector<BYTE>(copy.octets->bytes, copy.octets->bytes + 4),
                      std::vector<BYTE>(data, data + 4));
        }
        if (c.ownsOid) {
            ASSERT_NE(copy.oid, nullptr);
            EXPECT_EQ(copy.oid->count, 7);
            EXPECT_EQ(copy.oid->components[6], 99u);
        }
        // Clearing also resets the type and the pointer, so a cleared value holds no stale
        // reference.
        snmp_value_clear(&copy);
        EXPECT_EQ(copy.type, 0);
        EXPECT_EQ(copy.octets, nullptr);
    }
}

// A value whose type the coder doesn't know can't be copied, and the refusal carries over to
// building a binding from it. A missing name is refused too. The failed create doesn't take the
// name over, so the test still frees it.
TEST(CoderValue, UnknownTypesAreRefused) {
    SnmpValue source{};
    source.type = 0x46;
    SnmpValue copy{};
    EXPECT_THAT(snmp_value_copy(&copy, &source), CoderIs(SNMP_CODER_BAD_TYPE));
    EXPECT_THAT(snmp_value_copy(nullptr, &source), CoderIs(SNMP_CODER_BAD_ARGUMENT));
    DWORD arcs[] = {1, 3};
    SnmpOid* name = snmp_oid_create(arcs, 2);
    EXPECT_EQ(snmp_varbind_create(name, &source), nullptr);
    EXPECT_EQ(snmp_varbind_create(nullptr, nullptr), nullptr);
    snmp_oid_free(name);
}

// Leaving out the value gives a binding of type NULL, the form that requests use to ask for a
// name. The name is freed before the binding is read, which proves that the binding holds its own
// copy.
TEST(CoderVarBind, CreateCopiesNameAndValueAndDefaultsToNull) {
    DWORD arcs[] = {1, 3, 6, 1};
    SnmpOid* name = snmp_oid_create(arcs, 4);
    SnmpVarBind* binding = snmp_varbind_create(name, nullptr);
    ASSERT_NE(binding, nullptr);
    EXPECT_NE(binding->name, name);
    snmp_oid_free(name);
    EXPECT_EQ(binding->name->count, 4);
    EXPECT_EQ(binding->value.type, SNMP_TYPE_NULL);
    EXPECT_EQ(binding->next, nullptr);
    snmp_varbind_free(binding);
}

// The arguments after the type are request id, error status and error index, in that order. A type
// outside the five gives null, so there is nothing to free in the second loop.
TEST(CoderPdu, CreateAcceptsOnlyTheFiveSnmpV1Types) {
    for (WORD type :
         {SNMP_PDU_GET, SNMP_PDU_GETNEXT, SNMP_PDU_RESPONSE, SNMP_PDU_SET, SNMP_PDU_TRAP}) {
        SCOPED_TRACE(type);
        SnmpPdu* pdu = snmp_pdu_create(type, 42, 1, 2);
        ASSERT_NE(pdu, nullptr);
        EXPECT_EQ(pdu->type, type);
        EXPECT_EQ(pdu->requestId, 42);
        EXPECT_EQ(pdu->errorStatus, 1);
        EXPECT_EQ(pdu->errorIndex, 2);
        EXPECT_EQ(pdu->first, nullptr);
        snmp_pdu_free(pdu);
    }
    for (WORD type : {0, 0x9F, 0xA5, 0xA7, 0x30}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(snmp_pdu_create(type, 1, 0, 0), nullptr);
    }
}

// The five-byte array supplies both the valid address, its first four bytes, and the one that is
// too long. The trap copies what it is given: the enterprise and the address are freed before its
// fields are read.
TEST(CoderPdu, TrapNeedsEnterpriseAndFourByteAddress) {
    DWORD arcs[] = {1, 3, 6, 1, 4, 1, 99};
    BYTE address[] = {10, 1, 2, 3, 4};
    SnmpOid* enterprise = snmp_oid_create(arcs, 7);
    SnmpOctets* good = snmp_octets_create(address, 4);
    SnmpOctets* tooLong = snmp_octets_create(address, 5);
    EXPECT_EQ(snmp_pdu_create_trap(enterprise, tooLong, 6, 1, 0), nullptr);
    EXPECT_EQ(snmp_pdu_create_trap(nullptr, good, 6, 1, 0), nullptr);
    // The numbers are the generic trap, the specific trap and the time stamp.
    SnmpPdu* trap = snmp_pdu_create_trap(enterprise, good, 6, 17, 12345);
    ASSERT_NE(trap, nullptr);
    snmp_oid_free(enterprise);
    snmp_octets_free(good);
    EXPECT_EQ(trap->type, SNMP_PDU_TRAP);
    EXPECT_EQ(trap->enterprise->count, 7);
    EXPECT_EQ(trap->agentAddress->bytes[3], 3);
    EXPECT_EQ(trap->genericTrap, 6);
    EXPECT_EQ(trap->specificTrap, 17);
    EXPECT_EQ(trap->timeStamp, 12345u);
    snmp_pdu_free(trap);
    snmp_octets_free(tooLong);
}

// Appending links the very binding it is given, without copying it, so the saved pointers can be
// compared with the list. From then on the PDU owns the binding and frees it.
TEST(CoderPdu, AppendKeepsOrderFirstAndLast) {
    SnmpPdu* pdu = snmp_pdu_create(SNMP_PDU_GET, 1, 0, 0);
    std::vector<SnmpVarBind*> added;
    for (DWORD i = 0; i < 3; ++i) {
        DWORD arcs[] = {1, 3, i};
        SnmpOid* name = snmp_oid_create(arcs, 3);
        SnmpVarBind* binding = snmp_varbind_create(name, nullptr);
        snmp_oid_free(name);
        ASSERT_THAT(snmp_pdu_append(pdu, binding), CoderIs(SNMP_CODER_OK));
        added.push_back(binding);
        EXPECT_EQ(pdu->first, added.front());
        EXPECT_EQ(pdu->last, binding);
    }
    EXPECT_EQ(snmp_pdu_count(pdu), 3u);
    EXPECT_EQ(pdu->first->next, added[1]);
    EXPECT_EQ(added[1]->next, added[2]);
    EXPECT_EQ(added[2]->next, nullptr);
    EXPECT_THAT(snmp_pdu_append(pdu, nullptr), CoderIs(SNMP_CODER_BAD_ARGUMENT));
    // The binding is already in the list, and the refused call must leave its ownership alone, as
    // snmp_pdu_free below releases it once.
    EXPECT_THAT(snmp_pdu_append(nullptr, added[0]), CoderIs(SNMP_CODER_BAD_ARGUMENT));
    snmp_pdu_free(pdu);
}

TEST(CoderPdu, CopyIsDeepAndHasNoEncoding) {
    SnmpPdu* pdu = snmp_pdu_create(SNMP_PDU_RESPONSE, 9, 2, 1);
    DWORD arcs[] = {1, 3, 6};
    SnmpOid* name = snmp_oid_create(arcs, 3);
    SnmpValue value{};
    value.type = SNMP_TYPE_OCTET_STRING;
    value.octets = snmp_octets_from_string("abc");
    // The bindings hold copies of the name and the value, so both originals can be released as
    // soon as the bindings are built.
    snmp_pdu_append(pdu, snmp_varbind_create(name, &value));
    snmp_pdu_append(pdu, snmp_varbind_create(name, nullptr));
    snmp_value_clear(&value);
    snmp_oid_free(name);
    // Encoding the source first gives the check for a null encoding in the copy its meaning: the
    // copy must drop an encoding that exists.
    ASSERT_THAT(snmp_pdu_encode(pdu), CoderIs(SNMP_CODER_OK));

    SnmpPdu* copy = snmp_pdu_copy(pdu);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->encoded, nullptr);
    EXPECT_EQ(copy->requestId, 9);
    EXPECT_EQ(copy->errorStatus, 2);
    EXPECT_EQ(copy->errorIndex, 1);
    ASSERT_EQ(snmp_pdu_count(copy), 2u);
    EXPECT_NE(copy->first, pdu->first);
    EXPECT_NE(copy->first->value.octets, pdu->first->value.octets);
    // The last pointer has to lead to the copy's own second binding. If it still pointed into the
    // source, a later append would change the wrong list.
    EXPECT_EQ(copy->last, copy->first->next);
    ASSERT_THAT(snmp_pdu_encode(copy), CoderIs(SNMP_CODER_OK));
    // Equal bytes show that the copy lost nothing that goes into the encoding, beyond the fields
    // compared one by one above.
    EXPECT_EQ(std::vector<BYTE>(copy->encoded, copy->encoded + copy->encodedLength),
              std::vector<BYTE>(pdu->encoded, pdu->encoded + pdu->encodedLength));
    snmp_pdu_free(pdu);
    snmp_pdu_free(copy);
}

// SNMPv1 messages carry the number 0 as their version, so 1 is refused. A community is required,
// and the message keeps its own copy, which is why the original can be freed before the length is
// read.
TEST(CoderMessage, CreateTakesVersionZeroOnlyAndCopiesTheCommunity) {
    SnmpOctets* community = snmp_octets_from_string("public");
    EXPECT_EQ(snmp_message_create(1, community), nullptr);
    EXPECT_EQ(snmp_message_create(0, nullptr), nullptr);
    SnmpMessage* message = snmp_message_create(0, community);
    ASSERT_NE(message, nullptr);
    EXPECT_NE(message->community, community);
    snmp_octets_free(community);
    EXPECT_EQ(message->community->length, 6u);
    EXPECT_EQ(message->version, 0);
    EXPECT_EQ(message->encoded, nullptr);
    snmp_message_free(message);
}

}  // namespace
