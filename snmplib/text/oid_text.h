// Dotted decimal OID text to components and back.
#pragma once

#include "platform/win32/windef.h"

// Longest run of digits accepted in one component of an OID text.
constexpr DWORD NMS_OID_MAX_RUN = 127;

// Room for the dotted text of any OID the coder builds or decodes: at most 484
// components of at most 10 digits, each followed by a dot or the terminating NUL.
constexpr DWORD NMS_OID_TEXT_MAX = 484 * 11;

// Checks dotted text: a digit first, then digits and dots only, every dot after a digit,
// a digit last ("1..3", ".1.3" and "1.3." are refused, "1" is one component). A run longer
// than NMS_OID_MAX_RUN digits is refused too, so that every accepted text parses without
// cutting. On success *dots (when given) is the number of dots: components = dots + 1.
// Returns 0 or NMS_SNMP_ERR_GENERIC (-2).
LONG nms_snmp_oid_check(const char* text, LONG* dots) noexcept;

// Parses text that nms_snmp_oid_check accepts into components, which the caller allocates
// with room for dots + 1 entries. Each run is read in automatic base, as C's strtoul reads
// it: a leading zero means octal (010 is 8, and 08 reads as 0); a value that does not fit
// 32 bits becomes 4294967295. *count receives the number of components.
// Text that the check refuses is refused here too (NMS_SNMP_ERR_GENERIC, *count 0), so the
// components written never exceed dots + 1.
LONG nms_snmp_oid_parse(DWORD* components, WORD* count, const char* text) noexcept;

// Checks and parses in one pass, into `components` with room for `capacity` entries: the
// same rules and values as the two calls above, and text of more than `capacity`
// components is refused as well (NMS_SNMP_ERR_GENERIC, *count 0).
LONG nms_snmp_oid_parse_within(DWORD* components, WORD capacity, WORD* count,
                               const char* text) noexcept;

// Writes the dotted text of count components into text, a buffer of textSize bytes
// (NMS_OID_TEXT_MAX always suffices). Components are written unsigned, so the text parses
// back to the same OID. No components give an empty text. When the text does not fit, the
// buffer receives an empty text and the result is NMS_SNMP_ERR_GENERIC; otherwise 0.
LONG nms_snmp_oid_to_text(const DWORD* components, WORD count, char* text, DWORD textSize) noexcept;
