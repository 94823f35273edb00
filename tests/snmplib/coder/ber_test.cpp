// BER primitives: minimal encodings written, and what the reader accepts and refuses.
#include "snmplib/coder/ber.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "snmplib/coder/snmp_coder_status.h"
#include "tests/support/coder/coder_packets.h"
#include "tests/support/status_matchers.h"

using codertest::from_hex;
using codertest::operator+;
using codertest::to_hex;

namespace {

using zent_test::CoderIs;

using Bytes = std::vector<uint8_t>;

// The buffer is two bytes larger than the content, one for the tag and one for a short-form
// length; a LONG never needs more than four content bytes. The writer must stop exactly at the
// end, which ties signed_size to what put_signed really writes.
Bytes write_signed(LONG value) {
    Bytes out(2 + ber::signed_size(value));
    ber::Writer w{out.data()};
    w.put_signed(ber::TAG_INTEGER, value);
    EXPECT_EQ(w.at, out.data() + out.size());
    return out;
}

// Same contract as write_signed, but the content can take five bytes, since a value with its top
// bit set needs a zero in front. The tag has no effect on the result, because the caller compares
// only what follows the two header bytes.
Bytes write_unsigned(DWORD value) {
    Bytes out(2 + ber::unsigned_size(value));
    ber::Writer w{out.data()};
    w.put_unsigned(0x41, value);
    EXPECT_EQ(w.at, out.data() + out.size());
    return out;
}

// The top bit of the first content byte is the sign, so 128 must be written 00 80, as 80 alone
// reads back as -128. In the same way -129 needs ff 7f, while -128 fits in one byte.
TEST(BerInteger, SignedValuesUseTheShortestTwosComplementAndReadBack) {
    struct Case {
        LONG value;
        const char* content;
    } cases[] = {
        {0, "00"},
        {1, "01"},
        {127, "7f"},
        {128, "00 80"},
        {255, "00 ff"},
        {256, "01 00"},
        {-1, "ff"},
        {-128, "80"},
        {-129, "ff 7f"},
        {32767, "7f ff"},
        {32768, "00 80 00"},
        {-32769, "ff 7f ff"},
        {INT_MAX, "7f ff ff ff"},
        {INT_MIN, "80 00 00 00"},
        {0x00800000, "00 80 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Bytes content = from_hex(c.content);
        Bytes item = write_signed(c.value);
        EXPECT_EQ(to_hex(item),
                  to_hex(Bytes{0x02, static_cast<uint8_t>(content.size())} + content));
        LONG back = 0;
        // The decoder gets the content octets alone, without tag and length.
        ASSERT_EQ(ber::decode_signed(ber::Reader{content.data(), content.size()}, &back),
                  SNMP_CODER_OK);
        EXPECT_EQ(back, c.value);
    }
}

TEST(BerInteger, UnsignedValuesGetALeadingZeroWhenTheTopBitIsSet) {
    struct Case {
        DWORD value;
        const char* content;
    } cases[] = {
        {0, "00"},
        {127, "7f"},
        {128, "00 80"},
        {29992, "75 28"},
        {10000000, "00 98 96 80"},
        {0x7FFFFFFF, "7f ff ff ff"},
        {0x80000000u, "00 80 00 00 00"},
        {0xFFFFFFFFu, "00 ff ff ff ff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Bytes content = from_hex(c.content);
        Bytes item = write_unsigned(c.value);
        EXPECT_EQ(to_hex(Bytes(item.begin() + 2, item.end())), c.content);
        // Starts at a value that no case expects, so a decoder that reports success without
        // storing anything fails even for 0.
        DWORD back = 1;
        ASSERT_EQ(ber::decode_unsigned(ber::Reader{content.data(), content.size()}, &back),
                  SNMP_CODER_OK);
        EXPECT_EQ(back, c.value);
    }
}

// Both decoders read the same content, and each refuses only what its own type can't hold. 00 ff
// ff ff ff is 4294967295, which fits a DWORD but not a LONG; ff 80 00 00 00 is INT32_MIN, which
// fits only a LONG. Up to four bytes are sign-extended even for the unsigned reader, so 80 becomes
// 0xFFFFFF80. Six bytes are refused even when the value is 1, and so is empty content.
TEST(BerInteger, ReaderAcceptsPaddedFormsAndRefusesWhatDoesNotFit) {
    struct Case {
        const char* content;
        LONG signedStatus;
        LONG signedValue;
        LONG unsignedStatus;
        DWORD unsignedValue;
    } cases[] = {
        {"00 00 05", SNMP_CODER_OK, 5, SNMP_CODER_OK, 5},
        {"ff ff ff ff", SNMP_CODER_OK, -1, SNMP_CODER_OK, 0xFFFFFFFFu},  // agents that forget
        {"80", SNMP_CODER_OK, -128, SNMP_CODER_OK, 0xFFFFFF80u},         // the leading zero
        {"00 ff ff ff ff", SNMP_CODER_BAD_INTEGER, 0, SNMP_CODER_OK, 0xFFFFFFFFu},
        {"ff 80 00 00 00", SNMP_CODER_OK, INT32_MIN, SNMP_CODER_BAD_INTEGER, 0},
        {"00 7f ff ff ff", SNMP_CODER_OK, INT32_MAX, SNMP_CODER_OK, 0x7FFFFFFFu},
        {"ff 7f ff ff ff", SNMP_CODER_BAD_INTEGER, 0, SNMP_CODER_BAD_INTEGER, 0},
        {"01 00 00 00 00", SNMP_CODER_BAD_INTEGER, 0, SNMP_CODER_BAD_INTEGER, 0},
        {"00 00 00 00 00 01", SNMP_CODER_BAD_INTEGER, 0, SNMP_CODER_BAD_INTEGER, 0},
        {"", SNMP_CODER_BAD_INTEGER, 0, SNMP_CODER_BAD_INTEGER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        Bytes content = from_hex(c.content);
        ber::Reader r{content.data(), content.size()};
        LONG s = 7;
        DWORD u = 7;
        // One reader serves both calls, so decoding must not move it.
        EXPECT_EQ(ber::decode_signed(r, &s), c.signedStatus);
        EXPECT_EQ(ber::decode_unsigned(r, &u), c.unsignedStatus);
        // Values are compared only after success; what a refused call leaves in the output isn't
        // pinned down here.
        if (c.signedStatus == SNMP_CODER_OK) {
            EXPECT_EQ(s, c.signedValue);
        }
        if (c.unsignedStatus == SNMP_CODER_OK) {
            EXPECT_EQ(u, c.unsignedValue);
        }
    }
}

// Lengths up to 127 take a single byte. From 128 on, the first byte is 0x80 plus the number of
// length bytes that follow, so 128 is 81 80, 256 is 82 01 00 and 65536 is 83 01 00 00. The cases
// sit on both sides of each step.
TEST(BerLength, ShortAndLongFormsRoundTrip) {
    struct Case {
        size_t length;
        const char* header;
    } cases[] = {
        {0, "04 00"},         {127, "04 7f"},         {128, "04 81 80"},         {255, "04 81 ff"},
        {256, "04 82 01 00"}, {65535, "04 82 ff ff"}, {65536, "04 83 01 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Bytes content(c.length, 0xAB);
        Bytes item(ber::item_size(c.length));
        ber::Writer w{item.data()};
        w.put_octets(ber::TAG_OCTET_STRING, content.data(), content.size());
        Bytes header = from_hex(c.header);
        ASSERT_EQ(item.size(), header.size() + c.length);
        EXPECT_EQ(to_hex(Bytes(item.begin(), item.begin() + header.size())), c.header);

        ber::Reader r{item.data(), item.size()};
        ber::Reader inner{};
        ASSERT_THAT(r.expect_item(ber::TAG_OCTET_STRING, &inner), CoderIs(SNMP_CODER_OK));
        EXPECT_EQ(inner.remaining, c.length);
        // Reading an item moves the outer reader past the whole of it, header and content.
        EXPECT_TRUE(r.empty());
    }
}

// The length 3 is spread over two bytes here, although 04 03 would do. The writer never produces
// this form for such a length, but the reader has to take it from others.
TEST(BerLength, NonMinimalLongFormIsAccepted) {
    Bytes item = from_hex("04 82 00 03 61 62 63");
    ber::Reader r{item.data(), item.size()};
    ber::Reader inner{};
    ASSERT_THAT(r.expect_item(ber::TAG_OCTET_STRING, &inner), CoderIs(SNMP_CODER_OK));
    EXPECT_EQ(inner.remaining, 3u);
    EXPECT_EQ(inner.at[0], 'a');
}

// A caller can try one tag and, after a refusal, try another on the same reader, because neither
// its position nor its remaining count has changed.
TEST(BerLength, FailedReadLeavesTheReaderInPlace) {
    Bytes item = from_hex("02 01 05");
    ber::Reader r{item.data(), item.size()};
    ber::Reader inner{};
    EXPECT_THAT(r.expect_item(ber::TAG_OCTET_STRING, &inner), CoderIs(SNMP_CODER_BAD_TAG));
    EXPECT_EQ(r.at, item.data());
    EXPECT_EQ(r.remaining, item.size());
}

// The first two arcs share one number, 40 times the first plus the second, so 1.3 gives 43, or 2b.
// Each number is then written in groups of seven bits, with the top bit set on all but the last
// byte: 2.999 gives 1079, which is 8 * 128 + 55, hence 88 37.
TEST(BerOid, EncodesTheFirstTwoArcsTogetherAndRoundTrips) {
    struct Case {
        std::vector<DWORD> components;
        const char* content;
        std::vector<DWORD> decoded;  // when it differs from the input
    } cases[] = {
        {{1, 3, 6, 1, 2, 1, 1, 5, 0}, "2b 06 01 02 01 01 05 00", {}},
        {{1, 3, 6, 1, 4, 1, 8072, 3, 2, 10}, "2b 06 01 04 01 bf 08 03 02 0a", {}},
        {{0, 0}, "00", {}},
        {{0, 39}, "27", {}},
        {{1, 0}, "28", {}},
        {{2, 999, 3}, "88 37 03", {}},
        {{1, 3, 128, 16383, 16384, 0xFFFFFFFFu}, "2b 81 00 ff 7f 81 80 00 8f ff ff ff 7f", {}},
        {{2, 0xFFFFFFFFu - 80}, "8f ff ff ff 7f", {}},
        {{1}, "28", {1, 0}},  // a lone arc is written as arc.0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        size_t size = 0;
        ASSERT_TRUE(ber::oid_size(c.components.data(), c.components.size(), &size));
        Bytes item(ber::item_size(size));
        ber::Writer w{item.data()};
        w.put_oid(c.components.data(), c.components.size(), size);
        EXPECT_EQ(to_hex(Bytes(item.begin() + 2, item.end())), c.content);

        DWORD out[128];
        size_t count = 0;
        // Skipping two bytes is right only while the content is shorter than 128 bytes, where the
        // length takes one byte.
        ber::Reader content{item.data() + 2, item.size() - 2};
        ASSERT_THAT(ber::decode_oid(content, out, 128, &count), CoderIs(SNMP_CODER_OK));
        const std::vector<DWORD>& expected = c.decoded.empty() ? c.components : c.decoded;
        EXPECT_EQ(std::vector<DWORD>(out, out + count), expected);
    }
}

// The first arc can't exceed 2, and under 0 and 1 the second must stay below 40: 0.40 would come
// out as 40, the same as 1.0. In the last case 80 plus the second arc is exactly 2 to the power
// 32, one more than a DWORD can hold.
TEST(BerOid, RefusesOidsWithoutABerForm) {
    std::vector<std::vector<DWORD>> cases = {
        {}, {3, 1}, {0, 40}, {1, 40}, {2, 0xFFFFFFFFu - 79},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c));
        size_t size = 0;
        EXPECT_FALSE(ber::oid_size(c.data(), c.size(), &size));
    }
}

// Four content bytes yield five components because the first byte splits into 1 and 3. A capacity
// of 4 must therefore fail, and a capacity that fits exactly must succeed.
TEST(BerOid, DecodeStopsAtTheCapacity) {
    Bytes content = from_hex("2b 06 01 02");  // 1.3.6.1.2: five components
    DWORD out[5];
    size_t count = 0;
    ber::Reader r{content.data(), content.size()};
    EXPECT_THAT(ber::decode_oid(r, out, 4, &count), CoderIs(SNMP_CODER_BAD_OID_DATA));
    EXPECT_THAT(ber::decode_oid(r, out, 5, &count), CoderIs(SNMP_CODER_OK));
    EXPECT_EQ(count, 5u);
}

}  // namespace
