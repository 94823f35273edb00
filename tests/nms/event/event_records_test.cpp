// The event records against their bytes on the wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "nms/event/event_records.h"
#include "platform/winsock/winsock.h"
#include "tests/support/status_matchers.h"

namespace {

using zent_test::EventIs;

using Bytes = std::vector<BYTE>;

// Copies the record as it lies in memory, padding included, so comparisons also notice a byte
// changed outside the fields.
template <typename T>
Bytes BytesOf(const T& record) {
    Bytes bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

// Bytes 0x01, 0x02, ... so that a swapped field shows in place.
Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // The cast wraps modulo 256: index 36 gives 253 and index 37 gives 4. As 7 is odd, no
        // value repeats within 256 bytes, so the two ends of a field differ and reversing it
        // changes the bytes.
        bytes[i] = static_cast<BYTE>(i * 7 + 1);
    }
    return bytes;
}

// `bytes` with each field (offset, width) reversed: what one byte-order flip must give on
// this little-endian host.
Bytes Swapped(Bytes bytes, const std::vector<std::pair<std::size_t, std::size_t>>& fields) {
    // Offsets count from the start of the record, and the fields must not overlap, or a byte would
    // be moved twice. Bytes under no field are expected unchanged.
    for (auto [offset, width] : fields) {
        std::reverse(bytes.begin() + offset, bytes.begin() + offset + width);
    }
    return bytes;
}

// The expected array gives each field its own bytes: BodyLength 124 is 00 00 00 7C and Sequence
// 0x1234 is 12 34. The conversion works in place, so the way back starts from the converted
// record.
TEST(EventRecordsTest, HeaderTravelsBigEndian) {
    NmsHeader header{};
    header.BodyLength = 124;
    header.Type = NMS_MSG_REGISTER;
    header.ReplyMode = 2;
    header.Sequence = 0x1234;
    header.RegistrationId = 0xBEEF;
    header.Supplied = 7;
    header.Zero = 0;
    header.SendTime = 0x5F5E1000;
    ASSERT_THAT(nms_hton_header(&header), EventIs(NMS_OK));
    const Bytes wire = {0x00, 0x00, 0x00, 0x7C, 0x00, 0x01, 0x00, 0x02, 0x12, 0x34,
                        0xBE, 0xEF, 0x00, 0x07, 0x00, 0x00, 0x5F, 0x5E, 0x10, 0x00};
    EXPECT_EQ(BytesOf(header), wire);

    ASSERT_THAT(nms_ntoh_header(&header), EventIs(NMS_OK));
    EXPECT_EQ(header.BodyLength, 124u);
    EXPECT_EQ(header.Type, NMS_MSG_REGISTER);
    EXPECT_EQ(header.Sequence, 0x1234);
    EXPECT_EQ(header.SendTime, 0x5F5E1000u);
}

TEST(EventRecordsTest, RegisterBodyConvertsNumbersAndKeepsTextByteForByte) {
    NmsRegisterBody body;
    std::memset(&body, 0xA5, sizeof body);  // text fields full of non-text bytes
    body.ClientId = 0x01020304;
    body.ProcessId = 4242;
    std::strcpy(body.UserName, "operator");
    std::strcpy(body.AppName, "snmp_api");
    const Bytes before = BytesOf(body);

    ASSERT_THAT(nms_hton_register(&body), EventIs(NMS_OK));
    const Bytes wire = BytesOf(body);
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 8),
              (Bytes{0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x10, 0x92}));
    // Everything from byte 8 on is text; the bytes after each terminating zero still hold 0xA5 and
    // must stay too.
    EXPECT_EQ(Bytes(wire.begin() + 8, wire.end()), Bytes(before.begin() + 8, before.end()));

    ASSERT_THAT(nms_ntoh_register(&body), EventIs(NMS_OK));
    EXPECT_EQ(BytesOf(body), before);
}

TEST(EventRecordsTest, ReplyBodyFromTheWire) {
    const Bytes wire = {0x00, 0x00, 0x00, 0x02, 0x00, 0x05, 0x00, 0x06, 0x00, 0x00,
                        0x30, 0x39, 0x00, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFE};
    NmsReplyBody reply;
    std::memcpy(&reply, wire.data(), sizeof reply);
    ASSERT_THAT(nms_ntoh_reply(&reply), EventIs(NMS_OK));
    EXPECT_EQ(reply.Status, NMS_REPLY_REFUSED);
    EXPECT_EQ(reply.Other4, 5);
    EXPECT_EQ(reply.Other6, 6);
    EXPECT_EQ(reply.Result, 12345u);
    EXPECT_EQ(reply.Reason, NMS_REPLY_REASON_REFUSED);
    EXPECT_EQ(reply.SecondResult, 0xFFFFFFFEu);
    ASSERT_THAT(nms_hton_reply(&reply), EventIs(NMS_OK));
    EXPECT_EQ(BytesOf(reply), wire);
}

// The count is set last and in host order, over the pattern's own value. It is not checked here,
// so a test can ask for more than the ten entries that fit.
NmsEntryListBody PatternedEntryList(WORD count) {
    NmsEntryListBody body;
    const Bytes pattern = Pattern(sizeof body);
    std::memcpy(&body, pattern.data(), sizeof body);
    body.Count = count;
    return body;
}

// The fields one entry list converts: the fixed part and `count` entries.
std::vector<std::pair<std::size_t, std::size_t>> EntryListFields(std::size_t count) {
    std::vector<std::pair<std::size_t, std::size_t>> fields = {
        {0, 4}, {4, 4}, {8, 2}, {10, 2}, {12, 2}};
    for (std::size_t i = 0; i < count; ++i) {
        // Entries are 88 bytes apart, so entry 1 starts at 16 + 88 = 104. In each, ten two-byte
        // fields fill offsets 0 to 19 and a four-byte one follows at 20; the other 64 bytes are
        // not converted.
        const std::size_t base = 16 + i * sizeof(NmsListEntry);
        for (std::size_t offset = 0; offset < 20; offset += 2) {
            fields.emplace_back(base + offset, 2);
        }
        fields.emplace_back(base + 20, 4);
    }
    return fields;
}

TEST(EventRecordsTest, EntryListConvertsExactlyCountEntriesBothWays) {
    // None, some and all of the ten entries. With 3, the seven entries after them are not in the
    // field list, so converting one too many fails the comparison.
    for (WORD count : {0, 3, 10}) {
        SCOPED_TRACE(count);
        NmsEntryListBody body = PatternedEntryList(count);
        const Bytes host = BytesOf(body);

        ASSERT_THAT(nms_hton_entry_list(&body), EventIs(NMS_OK));
        auto fields = EntryListFields(count);
        fields.emplace_back(14, 2);  // the count itself
        const Bytes wire = BytesOf(body);
        EXPECT_EQ(wire, Swapped(host, fields));
        EXPECT_EQ(wire[14], 0);
        EXPECT_EQ(wire[15], count);

        ASSERT_THAT(nms_ntoh_entry_list(&body), EventIs(NMS_OK));
        EXPECT_EQ(BytesOf(body), host);
    }
}

TEST(EventRecordsTest, EntryListCountBeyondCapacityOrLengthIsRefusedUntouched) {
    struct Case {
        const char* name;
        BYTE countHigh, countLow;
        DWORD length;
    };
    // The first two counts exceed the ten entries of a full-length record. The third length is
    // 279, one byte less than the 280 that three entries need. The last, 15, is one less than the
    // fixed part and cuts the count itself in half.
    const Case cases[] = {
        {"count 11", 0x00, 0x0B, sizeof(NmsEntryListBody)},
        {"count 65535", 0xFF, 0xFF, sizeof(NmsEntryListBody)},
        {"three entries in the bytes of two", 0x00, 0x03, 16 + 2 * 88 + 87},
        {"shorter than the fixed part", 0x00, 0x00, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NmsEntryListBody body = PatternedEntryList(0);
        auto* raw = reinterpret_cast<BYTE*>(&body);
        raw[14] = c.countHigh;
        raw[15] = c.countLow;
        const Bytes before = BytesOf(body);
        EXPECT_THAT(nms_ntoh_entry_list(&body, c.length), EventIs(NMS_EVENT_ERR_MALFORMED));
        // The count too must still be in wire order: a refused record is not left half converted.
        EXPECT_EQ(BytesOf(body), before);
    }
    // A host-order count above ten is not sent past the record either.
    NmsEntryListBody body = PatternedEntryList(12);
    const Bytes before = BytesOf(body);
    EXPECT_THAT(nms_hton_entry_list(&body), EventIs(NMS_EVENT_ERR_MALFORMED));
    EXPECT_EQ(BytesOf(body), before);
    // Exactly the bytes of its entries is enough.
    body = PatternedEntryList(0);
    reinterpret_cast<BYTE*>(&body)[14] = 0;
    reinterpret_cast<BYTE*>(&body)[15] = 2;
    // 16 + 2 * 88 = 192, the least length that covers two entries.
    EXPECT_THAT(nms_ntoh_entry_list(&body, 16 + 2 * 88), EventIs(NMS_OK));
    EXPECT_EQ(body.Count, 2);
}

// One record type with its size, the fields it converts and its two conversions. The function
// objects take void* so that records of different types fit in one table.
struct FixedLayout {
    const char* name;
    std::size_t size;
    std::vector<std::pair<std::size_t, std::size_t>> fields;
    std::function<LONG(void*)> toNetwork;
    std::function<LONG(void*)> fromNetwork;
};

// Deduces T from the two functions, so both must convert the same type, and takes the size from
// it. The lambdas cast the void* back, so the caller must pass at least sizeof(T) bytes.
template <typename T>
FixedLayout Layout(const char* name, std::vector<std::pair<std::size_t, std::size_t>> fields,
                   LONG (*hton)(T*), LONG (*ntoh)(T*)) {
    return {name, sizeof(T), std::move(fields),
            [hton](void* r) { return hton(static_cast<T*>(r)); },
            [ntoh](void* r) { return ntoh(static_cast<T*>(r)); }};
}

TEST(EventRecordsTest, EveryFixedLayoutSwapsItsFieldsAndNothingElse) {
    std::vector<std::pair<std::size_t, std::size_t>> twelve = {{0, 4}};
    // Offsets 4, 6 and so on to 26 are twelve fields of two bytes after the long, 28 bytes in all.
    for (std::size_t offset = 4; offset <= 26; offset += 2) {
        twelve.emplace_back(offset, 2);
    }
    // A field list names what must change; unlisted bytes must stay. In "long, gap, short" bytes 4
    // to 7 are unlisted, and in "text" bytes 8 to 139 are.
    const FixedLayout layouts[] = {
        Layout("header", {{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}, {14, 2}, {16, 4}},
               nms_hton_header, nms_ntoh_header),
        Layout("register", {{0, 4}, {4, 4}}, nms_hton_register, nms_ntoh_register),
        Layout("reply", {{0, 4}, {4, 2}, {6, 2}, {8, 4}, {12, 4}, {16, 4}}, nms_hton_reply,
               nms_ntoh_reply),
        Layout("two longs", {{0, 4}, {4, 4}}, nms_hton_two_longs, nms_ntoh_two_longs),
        Layout("three longs", {{0, 4}, {4, 4}, {8, 4}}, nms_hton_three_longs, nms_ntoh_three_longs),
        Layout("four longs", {{0, 4}, {4, 4}, {8, 4}, {12, 4}}, nms_hton_four_longs,
               nms_ntoh_four_longs),
        Layout("five longs", {{0, 4}, {4, 4}, {8, 4}, {12, 4}, {16, 4}}, nms_hton_five_longs,
               nms_ntoh_five_longs),
        Layout("one long", {{0, 4}}, nms_hton_one_long, nms_ntoh_one_long),
        Layout("one short", {{0, 2}}, nms_hton_one_short, nms_ntoh_one_short),
        Layout("four shorts", {{0, 2}, {2, 2}, {4, 2}, {6, 2}}, nms_hton_four_shorts,
               nms_ntoh_four_shorts),
        Layout("long, two shorts", {{0, 4}, {4, 2}, {6, 2}}, nms_hton_long_two_shorts,
               nms_ntoh_long_two_shorts),
        Layout("two shorts, long", {{0, 2}, {2, 2}, {4, 4}}, nms_hton_two_shorts_long,
               nms_ntoh_two_shorts_long),
        Layout("long, gap, short", {{0, 4}, {8, 2}}, nms_hton_long_gap_short,
               nms_ntoh_long_gap_short),
        Layout("long, twelve shorts", twelve, nms_hton_long_twelve_shorts,
               nms_ntoh_long_twelve_shorts),
        Layout("two texts", {{0, 4}, {4, 4}, {24, 4}, {28, 4}, {188, 2}}, nms_hton_two_text,
               nms_ntoh_two_text),
        Layout("text", {{0, 4}, {4, 2}, {6, 2}, {140, 4}}, nms_hton_text, nms_ntoh_text),
    };
    for (const FixedLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const Bytes host = Pattern(layout.size);
        Bytes record = host;
        ASSERT_THAT(layout.toNetwork(record.data()), EventIs(NMS_OK));
        // The comparison with the field list is needed besides the way back: a pair of functions
        // that both did nothing would pass the round trip alone.
        EXPECT_EQ(record, Swapped(host, layout.fields));
        ASSERT_THAT(layout.fromNetwork(record.data()), EventIs(NMS_OK));
        EXPECT_EQ(record, host);
    }
}

// A record that ends in a counted array. Offsets in fixedFields count from the start of the
// record, those in elementFields from the start of an element; the four-byte count is listed in
// neither.
struct CountedLayout {
    const char* name;
    std::size_t countOffset;
    std::size_t elementsOffset;
    std::vector<std::pair<std::size_t, std::size_t>> fixedFields;
    std::vector<std::pair<std::size_t, std::size_t>> elementFields;
    std::size_t elementSize;
    LONG (*toNetwork)(void*, DWORD);
    LONG (*fromNetwork)(void*, DWORD);
};

// In the first two the count comes first and the elements follow at 4. In the last two, two shorts
// come before the count at 4, and the elements start at 8.
const CountedLayout kCountedLayouts[] = {
    {"16-byte elements",
     0,
     4,
     {},
     {{0, 4}, {4, 4}, {8, 4}, {12, 2}, {14, 2}},
     16,
     nms_hton_list16,
     nms_ntoh_list16},
    {"8-byte elements", 0, 4, {}, {{0, 4}, {4, 2}, {6, 2}}, 8, nms_hton_list8, nms_ntoh_list8},
    {"pairs", 4, 8, {{0, 2}, {2, 2}}, {{0, 4}, {4, 4}}, 8, nms_hton_pair_list, nms_ntoh_pair_list},
    {"values", 4, 8, {{0, 2}, {2, 2}}, {{0, 4}}, 4, nms_hton_value_list, nms_ntoh_value_list},
};

TEST(EventRecordsTest, CountedLayoutsConvertCountElementsAndSendTheCountLast) {
    for (const CountedLayout& layout : kCountedLayouts) {
        SCOPED_TRACE(layout.name);
        // Room for three elements, two of them counted: the third stays as it is.
        const std::size_t size = layout.elementsOffset + 3 * layout.elementSize;
        Bytes host = Pattern(size);
        const DWORD count = 2;
        std::memcpy(host.data() + layout.countOffset, &count, sizeof count);

        Bytes record = host;
        ASSERT_THAT(layout.toNetwork(record.data(), size), EventIs(NMS_OK));
        auto fields = layout.fixedFields;
        fields.emplace_back(layout.countOffset, 4);
        for (std::size_t i = 0; i < count; ++i) {
            for (auto [offset, width] : layout.elementFields) {
                // For "pairs", the second field of element 1 is at 8 + 1 * 8 + 4 = 20.
                fields.emplace_back(layout.elementsOffset + i * layout.elementSize + offset, width);
            }
        }
        EXPECT_EQ(record, Swapped(host, fields));
        EXPECT_EQ(
            Bytes(record.begin() + layout.countOffset, record.begin() + layout.countOffset + 4),
            (Bytes{0, 0, 0, 2}));
        ASSERT_THAT(layout.fromNetwork(record.data(), size), EventIs(NMS_OK));
        EXPECT_EQ(record, host);
    }
}

TEST(EventRecordsTest, CountedLayoutsRefuseCountsTheBytesDoNotCover) {
    for (const CountedLayout& layout : kCountedLayouts) {
        // 4 is one more than the three elements that fit. 0x40000000 times an element size of 4, 8
        // or 16 is 0 in 32 bits, so a check that multiplied in 32 bits would let it through.
        for (DWORD wireCount : {4u, 0xFFFFFFFFu, 0x40000000u}) {
            SCOPED_TRACE(std::string(layout.name) + ", count " + std::to_string(wireCount));
            const std::size_t size = layout.elementsOffset + 3 * layout.elementSize;
            Bytes record = Pattern(size);
            const DWORD big = htonl(wireCount);
            std::memcpy(record.data() + layout.countOffset, &big, sizeof big);
            const Bytes before = record;
            EXPECT_THAT(layout.fromNetwork(record.data(), size), EventIs(NMS_EVENT_ERR_MALFORMED));
            EXPECT_EQ(record, before);
            // fromNetwork reads the count in network order and toNetwork in host order, so the
            // same number is stored anew for the second call.
            std::memcpy(record.data() + layout.countOffset, &wireCount, sizeof wireCount);
            const Bytes hostBefore = record;
            EXPECT_THAT(layout.toNetwork(record.data(), size), EventIs(NMS_EVENT_ERR_MALFORMED));
            EXPECT_EQ(record, hostBefore);
        }
        SCOPED_TRACE(layout.name);
        // One byte short of where the elements begin, so the fixed part is incomplete.
        Bytes tiny(layout.elementsOffset - 1, 0);
        EXPECT_EQ(layout.fromNetwork(tiny.data(), static_cast<DWORD>(tiny.size())),
                  NMS_EVENT_ERR_MALFORMED);
    }
}

}  // namespace
