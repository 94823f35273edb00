// The records exchanged with the console's event daemon, and their byte-order converters.
//
// Every message is a 20-byte NmsHeader followed by a body. Integer fields travel
// big-endian; text fields travel as fixed byte arrays holding a NUL-terminated string and
// are never touched by a converter. Each converter rewrites the integer fields of one
// record in place: the to-network form just before sending, the from-network form just
// after receiving. The converters read and write through byte copies, so a record may sit
// at any alignment inside a message buffer.
//
// Fixed records always return NMS_OK. Counted records refuse, with
// NMS_EVENT_ERR_MALFORMED and without touching the record, a count larger than the record
// holds or than the `length` bytes given cover: a count read from the network is outside
// input and never leads past the end of what was received.
#pragma once

#include <cstddef>

#include "nms/event/event_errors.h"
#include "platform/win32/windef.h"

// Message types of NmsHeader::Type.
constexpr WORD NMS_MSG_REGISTER = 1;
constexpr WORD NMS_MSG_ENTRY_LIST = 2;
constexpr WORD NMS_MSG_REPLY = 3;

// Reply statuses of NmsReplyBody::Status, and the one refusal reason with a code of its own.
constexpr DWORD NMS_REPLY_ACCEPTED = 1;
constexpr DWORD NMS_REPLY_REFUSED = 2;
constexpr DWORD NMS_REPLY_REASON_REFUSED = 2;

// Starts every message. The whole message is BodyLength + 20 bytes.
struct NmsHeader {
    DWORD BodyLength;
    WORD Type;       // NMS_MSG_*
    WORD ReplyMode;  // 0: the sender waits for a reply
    WORD Sequence;   // 1 to 32767
    WORD RegistrationId;
    WORD Supplied;   // entry list: as the caller supplied it
    WORD Zero;       // entry list: 0
    DWORD SendTime;  // seconds since 1 January 1970 (UTC)
};
static_assert(offsetof(NmsHeader, BodyLength) == 0);
static_assert(offsetof(NmsHeader, Type) == 4);
static_assert(offsetof(NmsHeader, ReplyMode) == 6);
static_assert(offsetof(NmsHeader, Sequence) == 8);
static_assert(offsetof(NmsHeader, RegistrationId) == 10);
static_assert(offsetof(NmsHeader, Supplied) == 12);
static_assert(offsetof(NmsHeader, Zero) == 14);
static_assert(offsetof(NmsHeader, SendTime) == 16);
static_assert(sizeof(NmsHeader) == 20);

constexpr DWORD NMS_HEADER_SIZE = sizeof(NmsHeader);

// Body of a register message (type 1, 144 bytes with the header).
struct NmsRegisterBody {
    DWORD ClientId;
    DWORD ProcessId;
    char UserName[17];  // at most 16 characters
    char AppName[33];   // at most 32 characters
    char HostName[64];
    BYTE Unused[2];
};
static_assert(offsetof(NmsRegisterBody, ClientId) == 0);
static_assert(offsetof(NmsRegisterBody, ProcessId) == 4);
static_assert(offsetof(NmsRegisterBody, UserName) == 8);
static_assert(offsetof(NmsRegisterBody, AppName) == 25);
static_assert(offsetof(NmsRegisterBody, HostName) == 58);
static_assert(offsetof(NmsRegisterBody, Unused) == 122);
static_assert(sizeof(NmsRegisterBody) == 124);

// One entry of an entry list (and of the trap listener's registration message).
struct NmsListEntry {
    WORD Supplied0;
    WORD ItemId;
    WORD HasText;  // 1: Text holds the value; 0: Number does
    WORD Supplied6;
    WORD ItemKind;  // 1 to 3 text, 4 to 6 number
    WORD Supplied10[5];
    DWORD Number;
    char Text[64];  // at most 63 characters
};
static_assert(offsetof(NmsListEntry, Supplied0) == 0);
static_assert(offsetof(NmsListEntry, ItemId) == 2);
static_assert(offsetof(NmsListEntry, HasText) == 4);
static_assert(offsetof(NmsListEntry, Supplied6) == 6);
static_assert(offsetof(NmsListEntry, ItemKind) == 8);
static_assert(offsetof(NmsListEntry, Supplied10) == 10);
static_assert(offsetof(NmsListEntry, Number) == 20);
static_assert(offsetof(NmsListEntry, Text) == 24);
static_assert(sizeof(NmsListEntry) == 88);

constexpr WORD NMS_MAX_LIST_ENTRIES = 10;

// Body of an entry-list message (type 2, 916 bytes with the header).
struct NmsEntryListBody {
    DWORD RegistrationId;
    DWORD Supplied4;
    WORD Supplied8;
    WORD Supplied10;
    WORD Supplied12;
    WORD Count;  // valid entries, 0 to 10
    NmsListEntry Entries[NMS_MAX_LIST_ENTRIES];
};
static_assert(offsetof(NmsEntryListBody, RegistrationId) == 0);
static_assert(offsetof(NmsEntryListBody, Supplied4) == 4);
static_assert(offsetof(NmsEntryListBody, Supplied8) == 8);
static_assert(offsetof(NmsEntryListBody, Supplied10) == 10);
static_assert(offsetof(NmsEntryListBody, Supplied12) == 12);
static_assert(offsetof(NmsEntryListBody, Count) == 14);
static_assert(offsetof(NmsEntryListBody, Entries) == 16);
static_assert(sizeof(NmsEntryListBody) == 896);

// Body of a reply (type 3).
struct NmsReplyBody {
    DWORD Status;  // NMS_REPLY_ACCEPTED or NMS_REPLY_REFUSED
    WORD Other4;
    WORD Other6;
    DWORD Result;  // register: the registration identifier
    DWORD Reason;  // when refused
    DWORD SecondResult;
};
static_assert(offsetof(NmsReplyBody, Status) == 0);
static_assert(offsetof(NmsReplyBody, Other4) == 4);
static_assert(offsetof(NmsReplyBody, Other6) == 6);
static_assert(offsetof(NmsReplyBody, Result) == 8);
static_assert(offsetof(NmsReplyBody, Reason) == 12);
static_assert(offsetof(NmsReplyBody, SecondResult) == 16);
static_assert(sizeof(NmsReplyBody) == 20);

constexpr DWORD NMS_REGISTER_MESSAGE_SIZE = NMS_HEADER_SIZE + sizeof(NmsRegisterBody);
constexpr DWORD NMS_ENTRY_LIST_MESSAGE_SIZE = NMS_HEADER_SIZE + sizeof(NmsEntryListBody);
static_assert(NMS_REGISTER_MESSAGE_SIZE == 144 && NMS_ENTRY_LIST_MESSAGE_SIZE == 916);

LONG nms_hton_header(NmsHeader* header);
LONG nms_ntoh_header(NmsHeader* header);
LONG nms_hton_register(NmsRegisterBody* body);
LONG nms_ntoh_register(NmsRegisterBody* body);
LONG nms_hton_reply(NmsReplyBody* body);
LONG nms_ntoh_reply(NmsReplyBody* body);

// The entry list converts its fixed part and its first Count entries. `length` is the
// number of body bytes present (the from-network side passes what the header announced).
// A Count above 10, or entries reaching beyond `length`, is refused with
// NMS_EVENT_ERR_MALFORMED and the body is left as it was.
LONG nms_hton_entry_list(NmsEntryListBody* body, DWORD length = sizeof(NmsEntryListBody));
LONG nms_ntoh_entry_list(NmsEntryListBody* body, DWORD length = sizeof(NmsEntryListBody));

// ---- The other layouts of the set ----
// Nothing in the system exchanges these; they are defined so that every record the
// daemon's protocol knows can be converted. Fields named Text* are carried untouched.

struct NmsTwoLongs {
    DWORD Value0, Value4;
};
static_assert(offsetof(NmsTwoLongs, Value4) == 4 && sizeof(NmsTwoLongs) == 8);

struct NmsThreeLongs {
    DWORD Value0, Value4, Value8;
};
static_assert(offsetof(NmsThreeLongs, Value8) == 8 && sizeof(NmsThreeLongs) == 12);

struct NmsFourLongs {
    DWORD Value0, Value4, Value8, Value12;
};
static_assert(offsetof(NmsFourLongs, Value12) == 12 && sizeof(NmsFourLongs) == 16);

struct NmsFiveLongs {
    DWORD Value0, Value4, Value8, Value12, Value16;
};
static_assert(offsetof(NmsFiveLongs, Value16) == 16 && sizeof(NmsFiveLongs) == 20);

struct NmsOneLong {
    DWORD Value0;
};
static_assert(sizeof(NmsOneLong) == 4);

struct NmsOneShort {
    WORD Value0;
};
static_assert(sizeof(NmsOneShort) == 2);

struct NmsFourShorts {
    WORD Value0, Value2, Value4, Value6;
};
static_assert(offsetof(NmsFourShorts, Value6) == 6 && sizeof(NmsFourShorts) == 8);

struct NmsLongTwoShorts {
    DWORD Value0;
    WORD Value4, Value6;
};
static_assert(offsetof(NmsLongTwoShorts, Value4) == 4);
static_assert(offsetof(NmsLongTwoShorts, Value6) == 6 && sizeof(NmsLongTwoShorts) == 8);

struct NmsTwoShortsLong {
    WORD Value0, Value2;
    DWORD Value4;
};
static_assert(offsetof(NmsTwoShortsLong, Value2) == 2);
static_assert(offsetof(NmsTwoShortsLong, Value4) == 4 && sizeof(NmsTwoShortsLong) == 8);

struct NmsLongGapShort {
    DWORD Value0;
    BYTE Untouched4[4];
    WORD Value8;
};
static_assert(offsetof(NmsLongGapShort, Untouched4) == 4);
static_assert(offsetof(NmsLongGapShort, Value8) == 8);

struct NmsLongTwelveShorts {
    DWORD Value0;
    WORD Values[12];
};
static_assert(offsetof(NmsLongTwelveShorts, Values) == 4 && sizeof(NmsLongTwelveShorts) == 28);

struct NmsTwoTextRecord {
    DWORD Value0, Value4;
    char Text8[16];
    DWORD Value24, Value28;
    char Text32[156];
    WORD Value188;
};
static_assert(offsetof(NmsTwoTextRecord, Text8) == 8);
static_assert(offsetof(NmsTwoTextRecord, Value24) == 24);
static_assert(offsetof(NmsTwoTextRecord, Value28) == 28);
static_assert(offsetof(NmsTwoTextRecord, Text32) == 32);
static_assert(offsetof(NmsTwoTextRecord, Value188) == 188);

struct NmsTextRecord {
    DWORD Value0;
    WORD Value4, Value6;
    char Text8[132];
    DWORD Value140;
};
static_assert(offsetof(NmsTextRecord, Value4) == 4 && offsetof(NmsTextRecord, Value6) == 6);
static_assert(offsetof(NmsTextRecord, Text8) == 8 && offsetof(NmsTextRecord, Value140) == 140);
static_assert(sizeof(NmsTextRecord) == 144);

LONG nms_hton_two_longs(NmsTwoLongs* record);
LONG nms_ntoh_two_longs(NmsTwoLongs* record);
LONG nms_hton_three_longs(NmsThreeLongs* record);
LONG nms_ntoh_three_longs(NmsThreeLongs* record);
LONG nms_hton_four_longs(NmsFourLongs* record);
LONG nms_ntoh_four_longs(NmsFourLongs* record);
LONG nms_hton_five_longs(NmsFiveLongs* record);
LONG nms_ntoh_five_longs(NmsFiveLongs* record);
LONG nms_hton_one_long(NmsOneLong* record);
LONG nms_ntoh_one_long(NmsOneLong* record);
LONG nms_hton_one_short(NmsOneShort* record);
LONG nms_ntoh_one_short(NmsOneShort* record);
LONG nms_hton_four_shorts(NmsFourShorts* record);
LONG nms_ntoh_four_shorts(NmsFourShorts* record);
LONG nms_hton_long_two_shorts(NmsLongTwoShorts* record);
LONG nms_ntoh_long_two_shorts(NmsLongTwoShorts* record);
LONG nms_hton_two_shorts_long(NmsTwoShortsLong* record);
LONG nms_ntoh_two_shorts_long(NmsTwoShortsLong* record);
LONG nms_hton_long_gap_short(NmsLongGapShort* record);
LONG nms_ntoh_long_gap_short(NmsLongGapShort* record);
LONG nms_hton_long_twelve_shorts(NmsLongTwelveShorts* record);
LONG nms_ntoh_long_twelve_shorts(NmsLongTwelveShorts* record);
LONG nms_hton_two_text(NmsTwoTextRecord* record);
LONG nms_ntoh_two_text(NmsTwoTextRecord* record);
LONG nms_hton_text(NmsTextRecord* record);
LONG nms_ntoh_text(NmsTextRecord* record);

// Counted layouts: a count followed by that many elements, in a record of `length` bytes.
// The to-network converter converts the elements by the host-order count and the count
// last; the from-network converter converts the count first. Both refuse (untouched) a
// count whose elements do not fit in `length`.

// u32 count at 0; from 4: elements of (u32, u32, u32, u16, u16).
struct NmsList16Element {
    DWORD Value0, Value4, Value8;
    WORD Value12, Value14;
};
static_assert(offsetof(NmsList16Element, Value14) == 14 && sizeof(NmsList16Element) == 16);

// u32 count at 0; from 4: elements of (u32, u16, u16).
using NmsList8Element = NmsLongTwoShorts;

// u16 at 0, u16 at 2, u32 count at 4; from 8: elements of (u32, u32).
using NmsPairListElement = NmsTwoLongs;

// u16 at 0, u16 at 2, u32 count at 4; from 8: u32 values.

LONG nms_hton_list16(void* record, DWORD length);
LONG nms_ntoh_list16(void* record, DWORD length);
LONG nms_hton_list8(void* record, DWORD length);
LONG nms_ntoh_list8(void* record, DWORD length);
LONG nms_hton_pair_list(void* record, DWORD length);
LONG nms_ntoh_pair_list(void* record, DWORD length);
LONG nms_hton_value_list(void* record, DWORD length);
LONG nms_ntoh_value_list(void* record, DWORD length);
