/*
 * Converts one decoded SNMP variable into the text of a .snmprec record. SnmprecField chooses the
 * tag from the value's type and formats the matching member, leaving octet strings to helpers that
 * pick plain or hex form. SnmprecLine then puts the OID in front; it is meant for a field that
 * SnmprecField accepted.
 */
#include "tools/zentctl/snmprec_writer.h"

#include "snmplib/text/oid_text.h"

namespace zentctl {

namespace {

// Writes the high half of each byte first, so 0x0a becomes "0a". Null gives empty text.
std::string Hex(const SnmpOctets* octets) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    if (octets == nullptr) {
        return text;
    }
    text.reserve(octets->length * 2);
    for (DWORD n = 0; n < octets->length; ++n) {
        text += kDigits[octets->bytes[n] >> 4];
        text += kDigits[octets->bytes[n] & 0x0f];
    }
    return text;
}

// Null and empty strings count as printable, which makes their record "4|" with nothing after it.
bool PrintableAsIs(const SnmpOctets* octets) {
    if (octets == nullptr || octets->length == 0) {
        return true;
    }
    for (DWORD n = 0; n < octets->length; ++n) {
        if (octets->bytes[n] < 0x20 || octets->bytes[n] > 0x7e) {
            return false;
        }
    }
    // The length is not zero here, so the last index is valid.
    return octets->bytes[octets->length - 1] != ' ';
}

// The bytes of "ab" give "4|ab", while 0x00 0x1f give "4x|001f". The length is passed to append
// because the bytes carry no promise of a NUL.
std::string OctetField(const char* tag, const SnmpOctets* octets) {
    if (PrintableAsIs(octets)) {
        std::string text(tag);
        text += '|';
        if (octets != nullptr && octets->length > 0) {
            text.append(reinterpret_cast<const char*>(octets->bytes), octets->length);
        }
        return text;
    }
    return std::string(tag) + "x|" + Hex(octets);
}

}  // namespace

bool SnmprecField(const SnmpValue& value, std::string* field) {
    // Cleared first so that every return of false leaves the field empty.
    field->clear();
    switch (value.type) {
        case SNMP_TYPE_INTEGER:
            *field = "2|" + std::to_string(value.signedValue);
            return true;
        case SNMP_TYPE_OCTET_STRING:
        case SNMP_TYPE_OCTET_STRING_CONSTRUCTED:
            *field = OctetField("4", value.octets);
            return true;
        case SNMP_TYPE_NULL:
            *field = "5|";
            return true;
        case SNMP_TYPE_OBJECT_ID: {
            if (value.oid == nullptr) {
                return false;
            }
            char text[NMS_OID_TEXT_MAX];
            if (nms_snmp_oid_to_text(value.oid->components, value.oid->count, text, sizeof text) !=
                0) {
                return false;
            }
            *field = std::string("6|") + text;
            return true;
        }
        case SNMP_TYPE_IPADDRESS:
        case SNMP_TYPE_IPADDRESS_CONSTRUCTED: {
            const SnmpOctets* octets = value.octets;
            // Exactly four bytes are required, as indexes 0 to 3 are read below.
            if (octets == nullptr || octets->length != 4) {
                return false;
            }
            *field = "64|" + std::to_string(octets->bytes[0]) + "." +
                     std::to_string(octets->bytes[1]) + "." + std::to_string(octets->bytes[2]) +
                     "." + std::to_string(octets->bytes[3]);
            return true;
        }
        case SNMP_TYPE_COUNTER:
            *field = "65|" + std::to_string(value.unsignedValue);
            return true;
        case SNMP_TYPE_GAUGE:
            *field = "66|" + std::to_string(value.unsignedValue);
            return true;
        // A stored -1 is written as 4294967295.
        case SNMP_TYPE_TIMETICKS:
            // Unsigned on the wire; the coder keeps it in the signed member.
            *field = "67|" + std::to_string(static_cast<DWORD>(value.signedValue));
            return true;
        // Hex is used even for printable bytes; a null value gives "68x|".
        case SNMP_TYPE_OPAQUE:
        case SNMP_TYPE_OPAQUE_CONSTRUCTED:
            *field = "68x|" + Hex(value.octets);
            return true;
        default:
            return false;
    }
}

std::string SnmprecLine(const std::string& oid, const std::string& field) {
    return oid + "|" + field;
}

}  // namespace zentctl
