// SNMP values to and from display text, by value kind or by the value's own type.
#pragma once

#include <string>

#include "platform/win32/windef.h"
#include "snmplib/coder/snmp_value.h"
#include "snmplib/text/snmp_text_settings.h"

// The numbering of value kinds used by both conversions (see nms_snmp_value_from_text and
// nms_snmp_value_to_text for what each reads and writes).
enum SnmpValueKind : LONG {
    SNMP_KIND_INTEGER = 0,      // INTEGER, signed decimal
    SNMP_KIND_HEX = 1,          // OCTET STRING as hex pairs
    SNMP_KIND_OID = 2,          // OBJECT IDENTIFIER, dotted
    SNMP_KIND_NULL = 3,         // NULL, empty text
    SNMP_KIND_IPADDRESS = 4,    // IpAddress, dotted address
    SNMP_KIND_COUNTER = 5,      // Counter, unsigned decimal
    SNMP_KIND_GAUGE = 6,        // Gauge, unsigned decimal
    SNMP_KIND_TIMETICKS = 7,    // TimeTicks, "<d>days:<h>hours:<m>mins:<s>secs" for display
    SNMP_KIND_HEX_INPUT = 8,    // OCTET STRING from hex pairs; has no display form
    SNMP_KIND_IPADDRESS_2 = 9,  // as 4
    SNMP_KIND_DISPLAY = 10,     // OCTET STRING of printable text
    SNMP_KIND_HEX_2 = 11,       // as 1
};

// Longest value text accepted by nms_snmp_value_from_text.
constexpr DWORD NMS_VALUE_TEXT_MAX = 1024;

// Builds *value from text read as *kind:
//   0          decimal with an optional sign, 32-bit signed       INTEGER
//   5, 6       decimal digits (a leading zero means octal), 32-bit Counter, Gauge
//   7          decimal digits, at most 2147483647                  TimeTicks
//   1, 8, 11   hex digit pairs; colons and hyphens are ignored     OCTET STRING
//   2          dotted OID (nms_snmp_oid_check rules)               OBJECT IDENTIFIER
//   3          anything                                            NULL
//   4, 9       dotted IPv4 address, 255.255.255.255 refused        IpAddress (network order)
//   10         the text's bytes                                    OCTET STRING
// The record is zeroed first and must not own anything; on success it owns its octets or
// OID (release with snmp_value_clear). Octet strings and OIDs stay below the coder's limit
// of 485 bytes or components; longer ones are refused as not converting.
// Results: 0; NMS_SNMP_ERR_VALUE_TYPE (no kind), NMS_SNMP_ERR_TEXT_INVALID (no text, more
// than 1024 characters, or a character that is neither printable nor LF, CR or TAB),
// NMS_SNMP_ERR_NO_VALUE (no record), NMS_SNMP_ERR_BAD_KIND (kind outside 0..11),
// NMS_SNMP_ERR_BAD_TEXT (does not convert), NMS_SNMP_ERR_NO_MEMORY.
LONG nms_snmp_value_from_text(const char* text, const LONG* kind, SnmpValue* value) noexcept;

// Makes display text of *value into *text, a NUL-terminated heap block that the caller
// releases with free(). With kind null the value's own type decides; an octet string that
// is not printable is then shown as colon-joined hex pairs, or raw when "SNMP RAW_MODE" in
// section "SNMP Setup" of the console INI file is non-zero. With a kind:
//   1, 11 hex pairs; 2 dotted OID; 3 empty; 4, 9 dotted address; 7 time ticks;
//   10 the bytes, refused when one is not printable, LF, CR, NUL or TAB;
//   0 signed decimal; 5, 6 unsigned decimal; 8 and others outside 0..11 unsupported.
// A kind that needs octets or an OID refuses a value of another type (NMS_SNMP_ERR_BAD_TEXT).
// Results: 0; NMS_SNMP_ERR_NO_VALUE, NMS_SNMP_ERR_NO_PDU (no out pointer),
// NMS_SNMP_ERR_BAD_TEXT, NMS_SNMP_ERR_VALUE_TYPE, NMS_SNMP_ERR_BAD_KIND (a type without a
// text form, the noSuchName marker included), NMS_SNMP_ERR_NO_MEMORY. *text is null on
// failure.
LONG nms_snmp_value_to_text(const SnmpValue* value, const LONG* kind, char** text) noexcept;

// As nms_snmp_value_to_text, into *text (replaced; the text may hold NUL bytes, which the
// C form's reader sees as its end). For the library's own callers that keep the text in a
// string: it saves the heap block of the C form. On failure *text is unspecified.
LONG nms_snmp_value_text(const SnmpValue* value, const LONG* kind, std::string* text) noexcept;
// As above; the raw-mode setting, where a value needs it, comes from *rawMode (read there
// once) instead of from the profile at every call. A null rawMode reads the profile.
LONG nms_snmp_value_text(const SnmpValue* value, const LONG* kind, SnmpRawModeReading* rawMode,
                         std::string* text) noexcept;

// The time-ticks display of ticks (hundredths of a second; the hundredths are dropped),
// for example 8640000 gives "1days:0hours:0mins:0secs". The tick count is read unsigned,
// as it travels. buffer receives at most size bytes, NUL-terminated.
void nms_snmp_timeticks_text(DWORD ticks, char* buffer, DWORD size) noexcept;
