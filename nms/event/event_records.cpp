/*
 * Switches the integer fields of event records between host and network byte order in place,
 * driven by tables of field offsets and widths. Fixed records go straight to ConvertFields;
 * records with a count go through ConvertCounted, which checks the count against the bytes given
 * before changing anything. Bytes that no table names, such as text, stay as they are. A record
 * carries no mark of its current order, so the caller must convert it exactly once in each
 * direction.
 */
#include "nms/event/event_records.h"

#include <cstring>
#include <span>

#include "platform/winsock/winsock.h"

namespace {

enum class Direction { ToNetwork, FromNetwork };

struct Field {
    std::size_t offset;
    std::size_t width;  // 2 or 4
};
using Fields = std::span<const Field>;

// Byte copies instead of typed access: a record may sit at any offset of a buffer.
DWORD Load32(const BYTE* at) {
    DWORD value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
WORD Load16(const BYTE* at) {
    WORD value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Widths other than 4 take the 2-byte branch, so a table must hold no other width. The WORD
// 0x0102, stored as 02 01 on a little-endian host, goes out as 01 02.
void ConvertField(BYTE* at, std::size_t width, Direction direction) {
    if (width == 4) {
        const DWORD value = Load32(at);
        const DWORD converted = direction == Direction::ToNetwork ? htonl(value) : ntohl(value);
        std::memcpy(at, &converted, sizeof converted);
    } else {
        const WORD value = Load16(at);
        const WORD converted = direction == Direction::ToNetwork ? htons(value) : ntohs(value);
        std::memcpy(at, &converted, sizeof converted);
    }
}

// Does no checks of its own: the record must be non-null and reach past the last field listed.
LONG ConvertFields(void* record, Fields fields, Direction direction) {
    BYTE* base = static_cast<BYTE*>(record);
    for (const Field& field : fields) {
        ConvertField(base + field.offset, field.width, direction);
    }
    return NMS_OK;
}

// A count followed by elements of one shape.
struct CountedShape {
    // Count and element offsets run from the start of the record, while the offsets in
    // elementFields run from the start of each element.
    std::size_t countOffset;
    std::size_t countWidth;
    std::size_t elementsOffset;
    std::size_t elementSize;
    std::size_t capacity;  // most elements the record can hold; 0: only `length` limits
    Fields fixedFields;    // besides the count
    Fields elementFields;
};

LONG ConvertCounted(void* record, DWORD length, const CountedShape& shape, Direction direction) {
    // In every shape below, the count and the fixed fields end at or before elementsOffset, so
    // this check covers reading them and keeps the subtraction below from wrapping.
    if (record == nullptr || length < shape.elementsOffset) {
        return NMS_EVENT_ERR_MALFORMED;
    }
    BYTE* base = static_cast<BYTE*>(record);
    BYTE* countAt = base + shape.countOffset;
    std::size_t count = shape.countWidth == 4 ? Load32(countAt) : Load16(countAt);
    // An incoming count is swapped only in the local copy at first, as the record may still be
    // refused.
    if (direction == Direction::FromNetwork) {
        count = shape.countWidth == 4 ? ntohl(static_cast<DWORD>(count))
                                      : ntohs(static_cast<WORD>(count));
    }
    // Checked before anything is converted: a refused record stays as it came.
    if ((shape.capacity != 0 && count > shape.capacity) ||
        count > (length - shape.elementsOffset) / shape.elementSize) {
        // Dividing the space, not multiplying the count, keeps a huge count from overflowing. With
        // 16-byte elements from offset 4, 36 bytes allow (36 - 4) / 16 = 2 elements and 35 bytes
        // allow 1.
        return NMS_EVENT_ERR_MALFORMED;
    }
    if (direction == Direction::FromNetwork) {
        ConvertField(countAt, shape.countWidth, direction);
    }
    ConvertFields(base, shape.fixedFields, direction);
    // The loop runs on the local host-order count, whatever order the stored one is in; a count of
    // 0 converts no element.
    for (std::size_t i = 0; i < count; ++i) {
        ConvertFields(base + shape.elementsOffset + i * shape.elementSize, shape.elementFields,
                      direction);
    }
    if (direction == Direction::ToNetwork) {
        ConvertField(countAt, shape.countWidth, direction);
    }
    return NMS_OK;
}

constexpr Field kHeader[] = {{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}, {14, 2}, {16, 4}};
constexpr Field kRegister[] = {{0, 4}, {4, 4}};
constexpr Field kReply[] = {{0, 4}, {4, 2}, {6, 2}, {8, 4}, {12, 4}, {16, 4}};
// Leaves out the count at offset 14: ConvertCounted converts it, and a second swap would undo the
// first on a little-endian host.
constexpr Field kEntryListFixed[] = {{0, 4}, {4, 4}, {8, 2}, {10, 2}, {12, 2}};
// Number at 20 is converted whatever HasText says; the text from 24 on is not listed.
constexpr Field kListEntry[] = {{0, 2},  {2, 2},  {4, 2},  {6, 2},  {8, 2}, {10, 2},
                                {12, 2}, {14, 2}, {16, 2}, {18, 2}, {20, 4}};

// The capacity matters when length exceeds the struct: 1000 bytes would allow (1000 - 16) / 88 =
// 11 entries, but Entries has room for 10.
constexpr CountedShape kEntryList{offsetof(NmsEntryListBody, Count),
                                  2,
                                  offsetof(NmsEntryListBody, Entries),
                                  sizeof(NmsListEntry),
                                  NMS_MAX_LIST_ENTRIES,
                                  kEntryListFixed,
                                  kListEntry};

constexpr Field kTwoLongs[] = {{0, 4}, {4, 4}};
constexpr Field kThreeLongs[] = {{0, 4}, {4, 4}, {8, 4}};
constexpr Field kFourLongs[] = {{0, 4}, {4, 4}, {8, 4}, {12, 4}};
constexpr Field kFiveLongs[] = {{0, 4}, {4, 4}, {8, 4}, {12, 4}, {16, 4}};
constexpr Field kOneLong[] = {{0, 4}};
constexpr Field kOneShort[] = {{0, 2}};
constexpr Field kFourShorts[] = {{0, 2}, {2, 2}, {4, 2}, {6, 2}};
constexpr Field kLongTwoShorts[] = {{0, 4}, {4, 2}, {6, 2}};
constexpr Field kTwoShortsLong[] = {{0, 2}, {2, 2}, {4, 4}};
constexpr Field kLongGapShort[] = {{0, 4}, {8, 2}};
constexpr Field kLongTwelveShorts[] = {{0, 4},  {4, 2},  {6, 2},  {8, 2},  {10, 2},
                                       {12, 2}, {14, 2}, {16, 2}, {18, 2}, {20, 2},
                                       {22, 2}, {24, 2}, {26, 2}};
// The gaps, bytes 8 to 23 and 32 to 187, are the text fields.
constexpr Field kTwoText[] = {{0, 4}, {4, 4}, {24, 4}, {28, 4}, {188, 2}};
constexpr Field kText[] = {{0, 4}, {4, 2}, {6, 2}, {140, 4}};
constexpr Field kList16Element[] = {{0, 4}, {4, 4}, {8, 4}, {12, 2}, {14, 2}};
constexpr Field kTwoShorts[] = {{0, 2}, {2, 2}};

// With capacity 0, length alone bounds the count, so it must not exceed the bytes really present.
constexpr CountedShape kList16{0, 4, 4, sizeof(NmsList16Element), 0, {}, kList16Element};
constexpr CountedShape kList8{0, 4, 4, sizeof(NmsList8Element), 0, {}, kLongTwoShorts};
constexpr CountedShape kPairList{4, 4, 8, sizeof(NmsPairListElement), 0, kTwoShorts, kTwoLongs};
constexpr CountedShape kValueList{4, 4, 8, sizeof(DWORD), 0, kTwoShorts, kOneLong};

constexpr Direction kOut = Direction::ToNetwork;
constexpr Direction kIn = Direction::FromNetwork;

}  // namespace

LONG nms_hton_header(NmsHeader* header) {
    return ConvertFields(header, kHeader, kOut);
}
LONG nms_ntoh_header(NmsHeader* header) {
    return ConvertFields(header, kHeader, kIn);
}
LONG nms_hton_register(NmsRegisterBody* body) {
    return ConvertFields(body, kRegister, kOut);
}
LONG nms_ntoh_register(NmsRegisterBody* body) {
    return ConvertFields(body, kRegister, kIn);
}
LONG nms_hton_reply(NmsReplyBody* body) {
    return ConvertFields(body, kReply, kOut);
}
LONG nms_ntoh_reply(NmsReplyBody* body) {
    return ConvertFields(body, kReply, kIn);
}

LONG nms_hton_entry_list(NmsEntryListBody* body, DWORD length) {
    return ConvertCounted(body, length, kEntryList, kOut);
}
LONG nms_ntoh_entry_list(NmsEntryListBody* body, DWORD length) {
    return ConvertCounted(body, length, kEntryList, kIn);
}

// Nothing checks the field table against the type, so its offsets must match the struct's layout
// in the header.
#define NMS_FIXED_CONVERTERS(name, type, fields)    \
    LONG nms_hton_##name(type* record) {            \
        return ConvertFields(record, fields, kOut); \
    }                                               \
    LONG nms_ntoh_##name(type* record) {            \
        return ConvertFields(record, fields, kIn);  \
    }

// Both directions of a pair share one table, so a record converted to network order and back is
// unchanged.
NMS_FIXED_CONVERTERS(two_longs, NmsTwoLongs, kTwoLongs)
NMS_FIXED_CONVERTERS(three_longs, NmsThreeLongs, kThreeLongs)
NMS_FIXED_CONVERTERS(four_longs, NmsFourLongs, kFourLongs)
NMS_FIXED_CONVERTERS(five_longs, NmsFiveLongs, kFiveLongs)
NMS_FIXED_CONVERTERS(one_long, NmsOneLong, kOneLong)
NMS_FIXED_CONVERTERS(one_short, NmsOneShort, kOneShort)
NMS_FIXED_CONVERTERS(four_shorts, NmsFourShorts, kFourShorts)
NMS_FIXED_CONVERTERS(long_two_shorts, NmsLongTwoShorts, kLongTwoShorts)
NMS_FIXED_CONVERTERS(two_shorts_long, NmsTwoShortsLong, kTwoShortsLong)
NMS_FIXED_CONVERTERS(long_gap_short, NmsLongGapShort, kLongGapShort)
NMS_FIXED_CONVERTERS(long_twelve_shorts, NmsLongTwelveShorts, kLongTwelveShorts)
NMS_FIXED_CONVERTERS(two_text, NmsTwoTextRecord, kTwoText)
NMS_FIXED_CONVERTERS(text, NmsTextRecord, kText)

#define NMS_COUNTED_CONVERTERS(name, shape)                 \
    LONG nms_hton_##name(void* record, DWORD length) {      \
        return ConvertCounted(record, length, shape, kOut); \
    }                                                       \
    LONG nms_ntoh_##name(void* record, DWORD length) {      \
        return ConvertCounted(record, length, shape, kIn);  \
    }

NMS_COUNTED_CONVERTERS(list16, kList16)
NMS_COUNTED_CONVERTERS(list8, kList8)
NMS_COUNTED_CONVERTERS(pair_list, kPairList)
NMS_COUNTED_CONVERTERS(value_list, kValueList)
