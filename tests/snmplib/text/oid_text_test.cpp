/*
 * Exercises the conversions between dotted OID text and arrays of 32-bit components: a check that
 * validates text and counts its dots, two parsers, and the writer back to text. The two-pass route
 * runs the check first, sizes the array as dots + 1 and then parses, while the one-pass form is
 * told its room up front and must refuse text that needs more. Outputs are filled with marker
 * values beforehand, so that a missing or stray write shows up in the comparison. The tests share
 * no state.
 */
#include "snmplib/text/oid_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "snmplib/text/snmp_engine_status.h"

namespace {

TEST(OidText, CheckCountsDotsAndRefusesMalformedText) {
    struct Case {
        std::string text;
        LONG status;
        LONG dots;
    };
    // An accepted text has one dot fewer than it has components: the first row has nine components
    // and so 8 dots.
    const Case cases[] = {
        {"1.3.6.1.2.1.1.1.0", NMS_SNMP_OK, 8},
        {"1", NMS_SNMP_OK, 0},
        {"010.08", NMS_SNMP_OK, 1},
        {std::string(127, '7'), NMS_SNMP_OK, 0},
        {"1.3.", NMS_SNMP_ERR_GENERIC, -1},
        {".1.3", NMS_SNMP_ERR_GENERIC, -1},
        {"1..3", NMS_SNMP_ERR_GENERIC, -1},
        {"", NMS_SNMP_ERR_GENERIC, -1},
        {"1.3.x", NMS_SNMP_ERR_GENERIC, -1},
        {"1 .3", NMS_SNMP_ERR_GENERIC, -1},
        {"-1.3", NMS_SNMP_ERR_GENERIC, -1},
        {"0x10.1", NMS_SNMP_ERR_GENERIC, -1},
        // A run that the 128-byte collection buffer cannot hold is refused, not cut.
        {std::string(128, '1'), NMS_SNMP_ERR_GENERIC, -1},
        {"1." + std::string(128, '0'), NMS_SNMP_ERR_GENERIC, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Refused rows expect this -1 back, so a partial count stored for "1.3." would fail the
        // comparison.
        LONG dots = -1;
        EXPECT_EQ(nms_snmp_oid_check(c.text.c_str(), &dots), c.status);
        EXPECT_EQ(dots, c.dots);
    }
    EXPECT_EQ(nms_snmp_oid_check(nullptr, nullptr), NMS_SNMP_ERR_GENERIC);
}

TEST(OidText, ParseReadsRunsInAutomaticBase) {
    struct Case {
        std::string text;
        std::vector<DWORD> components;
    };
    // Digits after a leading zero are read in base 8. "0377" gives 3*64 + 7*8 + 7 = 255, and
    // "0779" stops at the 9 with 7*8 + 7 = 63. "037777777777" is exactly 4294967295, while
    // "040000000000" is one more and is held at that maximum.
    const Case cases[] = {
        {"1.3.6.1.2.1.1.1.0", {1, 3, 6, 1, 2, 1, 1, 1, 0}},
        {"1", {1}},
        {"010.08.0", {8, 0, 0}},  // a leading zero is octal; 08 stops before the 8
        {"4294967295", {4294967295u}},
        {"4294967296.1", {4294967295u, 1}},  // too large for 32 bits: saturates
        {"1." + std::string(127, '9'), {1, 4294967295u}},
        {"0377.00000000001", {255, 1}},
        {"0.00.0779", {0, 0, 63}},  // an octal run ends at its first 8 or 9
        {"037777777777.040000000000", {4294967295u, 4294967295u}},  // octal saturates too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LONG dots = 0;
        ASSERT_EQ(nms_snmp_oid_check(c.text.c_str(), &dots), NMS_SNMP_OK);
        // One slot more than there are dots is exactly one per component. The whole vector is
        // compared below, so a slot the parser skipped would still show the filling.
        std::vector<DWORD> out(static_cast<size_t>(dots) + 1, 0xDEADBEEF);
        WORD count = 0;
        EXPECT_EQ(nms_snmp_oid_parse(out.data(), &count, c.text.c_str()), NMS_SNMP_OK);
        EXPECT_EQ(count, c.components.size());
        EXPECT_EQ(out, c.components);
        // The one-pass form reads the same, given exactly the room it needs.
        std::vector<DWORD> within(c.components.size(), 0xDEADBEEF);
        // Cleared so that the count of the first parse cannot pass for that of the second.
        count = 0;
        EXPECT_EQ(nms_snmp_oid_parse_within(within.data(), static_cast<WORD>(within.size()), &count,
                                            c.text.c_str()),
                  NMS_SNMP_OK);
        EXPECT_EQ(count, c.components.size());
        EXPECT_EQ(within, c.components);
    }
}

// The one-pass form refuses what the check refuses, and text of more components than its
// room, without writing past that room.
TEST(OidText, ParseWithinRefusesMalformedTextAndTextBeyondItsRoom) {
    struct Case {
        std::string text;
        WORD room;
        LONG status;
    };
    const Case cases[] = {
        {"1.3.6", 3, NMS_SNMP_OK},
        {"1.3.6.1", 3, NMS_SNMP_ERR_GENERIC},
        {"1", 0, NMS_SNMP_ERR_GENERIC},
        {"1..3", 4, NMS_SNMP_ERR_GENERIC},
        {"1.3.", 4, NMS_SNMP_ERR_GENERIC},
        {".1.3", 4, NMS_SNMP_ERR_GENERIC},
        {"1.3.x", 4, NMS_SNMP_ERR_GENERIC},
        {"1 .3", 4, NMS_SNMP_ERR_GENERIC},
        {"", 4, NMS_SNMP_ERR_GENERIC},
        {std::string(127, '7'), 4, NMS_SNMP_OK},
        {"1." + std::string(128, '0'), 4, NMS_SNMP_ERR_GENERIC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Five slots for rooms of at most 4, so out[c.room] is a valid slot just past the room in
        // every row.
        DWORD out[5] = {7, 7, 7, 7, 7};
        // Starts at a wrong value, so the zero expected after a refusal has to be written by the
        // parser.
        WORD count = 9;
        EXPECT_EQ(nms_snmp_oid_parse_within(out, c.room, &count, c.text.c_str()), c.status);
        EXPECT_EQ(out[c.room], 7u) << "written past the room";
        if (c.status != NMS_SNMP_OK) {
            EXPECT_EQ(count, 0);
        }
    }
    // A null array is refused even with room claimed for it, and a null count along with it must
    // not be written through.
    WORD count = 9;
    EXPECT_EQ(nms_snmp_oid_parse_within(nullptr, 4, &count, "1.3"), NMS_SNMP_ERR_GENERIC);
    EXPECT_EQ(nms_snmp_oid_parse_within(nullptr, 4, nullptr, "1.3"), NMS_SNMP_ERR_GENERIC);
}

TEST(OidText, ParseRefusesWhatTheCheckRefuses) {
    DWORD out[4] = {7, 7, 7, 7};
    WORD count = 9;
    for (const char* text : {"1..3", "1.3.", "a.b", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(nms_snmp_oid_parse(out, &count, text), NMS_SNMP_ERR_GENERIC);
        EXPECT_EQ(count, 0);
    }
    // "1.3." has two good components before its fault, yet the first slot keeps its 7: this parser
    // settles that the text is valid before it stores anything.
    EXPECT_EQ(out[0], 7u) << "nothing written for a refused text";
    EXPECT_EQ(nms_snmp_oid_parse(nullptr, &count, "1.3"), NMS_SNMP_ERR_GENERIC);
}

TEST(OidText, ToTextWritesUnsignedComponentsAndRoundTrips) {
    char text[NMS_OID_TEXT_MAX];
    // 2147483648 is 2 to the power 31 and would come out negative if components were written as
    // signed numbers.
    const DWORD name[] = {1, 3, 6, 1, 4, 1, 2147483648u, 4294967295u, 0};
    ASSERT_EQ(nms_snmp_oid_to_text(name, 9, text, sizeof text), NMS_SNMP_OK);
    EXPECT_STREQ(text, "1.3.6.1.4.1.2147483648.4294967295.0");

    // The writer puts no leading zeros before a component, so the parser's automatic base reads
    // each one back as decimal.
    DWORD back[9];
    WORD count = 0;
    ASSERT_EQ(nms_snmp_oid_parse(back, &count, text), NMS_SNMP_OK);
    ASSERT_EQ(count, 9);
    EXPECT_TRUE(std::equal(name, name + 9, back));

    // No components is a valid name with empty text. The buffer still holds the earlier name, so
    // the terminator must really be written.
    EXPECT_EQ(nms_snmp_oid_to_text(name, 0, text, sizeof text), NMS_SNMP_OK);
    EXPECT_STREQ(text, "");
}

TEST(OidText, ToTextRefusesABufferTooSmallWithoutWritingPastIt) {
    const DWORD name[] = {1, 3, 6, 1};  // "1.3.6.1" needs 8 bytes with the NUL
    char text[16];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(nms_snmp_oid_to_text(name, 4, text, 8), NMS_SNMP_OK);
    EXPECT_STREQ(text, "1.3.6.1");

    std::memset(text, 'x', sizeof text);
    // Seven bytes would hold the characters but not the NUL. The refusal leaves an empty string,
    // not a cut name, and text[7] is the first byte beyond the stated size.
    EXPECT_EQ(nms_snmp_oid_to_text(name, 4, text, 7), NMS_SNMP_ERR_GENERIC);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(text[7], 'x');

    // The longest OID the coder builds fits the documented buffer.
    std::vector<DWORD> longest(484, 4294967295u);
    // 484 components of ten digits, 483 dots and the NUL take 4840 + 483 + 1 = 5324 bytes, so the
    // constant cannot be lowered below that.
    std::vector<char> big(NMS_OID_TEXT_MAX);
    EXPECT_EQ(nms_snmp_oid_to_text(longest.data(), 484, big.data(), NMS_OID_TEXT_MAX), NMS_SNMP_OK);
}

}  // namespace
