/*
 * Classifies value type tags and gives values their ownership handling: clearing releases what a
 * record owns, and copying duplicates it. The copy relies on both classifiers, first to reject
 * unknown tags and then to decide whether the octets need duplicating.
 */
#include "snmplib/coder/snmp_value.h"

#include "snmplib/coder/snmp_coder_status.h"

// Type 0 is not in the list, so a zeroed or cleared value counts as unknown and cannot be copied.
bool snmp_value_type_known(SHORT type) noexcept {
    switch (type) {
        case SNMP_TYPE_INTEGER:
        case SNMP_TYPE_OCTET_STRING:
        case SNMP_TYPE_NULL:
        case SNMP_TYPE_OBJECT_ID:
        case SNMP_TYPE_IPADDRESS:
        case SNMP_TYPE_COUNTER:
        case SNMP_TYPE_GAUGE:
        case SNMP_TYPE_TIMETICKS:
        case SNMP_TYPE_OPAQUE:
        case SNMP_TYPE_OCTET_STRING_CONSTRUCTED:
        case SNMP_TYPE_IPADDRESS_CONSTRUCTED:
        case SNMP_TYPE_OPAQUE_CONSTRUCTED:
        case SNMP_TYPE_NO_SUCH_NAME:
            return true;
        default:
            return false;
    }
}

bool snmp_value_type_is_octets(SHORT type) noexcept {
    switch (type) {
        case SNMP_TYPE_OCTET_STRING:
        case SNMP_TYPE_IPADDRESS:
        case SNMP_TYPE_OPAQUE:
        case SNMP_TYPE_OCTET_STRING_CONSTRUCTED:
        case SNMP_TYPE_IPADDRESS_CONSTRUCTED:
        case SNMP_TYPE_OPAQUE_CONSTRUCTED:
            return true;
        default:
            return false;
    }
}

void snmp_value_clear(SnmpValue* value) noexcept {
    if (value == nullptr) {
        return;
    }
    snmp_octets_free(value->octets);
    snmp_oid_free(value->oid);
    *value = SnmpValue{};
}

// The two records must be different, because the target is zeroed before the source is read.
LONG snmp_value_copy(SnmpValue* target, const SnmpValue* source) noexcept {
    if (target == nullptr || source == nullptr) {
        return SNMP_CODER_BAD_ARGUMENT;
    }
    *target = SnmpValue{};
    if (!snmp_value_type_known(source->type)) {
        return SNMP_CODER_BAD_TYPE;
    }
    // The scalars come across in one assignment; the pointers are then dropped so that the copy
    // never shares the source's octets or OID. An INTEGER whose octets pointer is set therefore
    // copies with null octets.
    SnmpValue copy = *source;
    copy.octets = nullptr;
    copy.oid = nullptr;
    if (snmp_value_type_is_octets(source->type) && source->octets != nullptr) {
        copy.octets = snmp_octets_copy(source->octets);
        if (copy.octets == nullptr) {
            return SNMP_CODER_NO_MEMORY;
        }
    }
    if (source->type == SNMP_TYPE_OBJECT_ID && source->oid != nullptr) {
        copy.oid = snmp_oid_copy(source->oid);
        if (copy.oid == nullptr) {
            return SNMP_CODER_NO_MEMORY;
        }
    }
    *target = copy;
    return SNMP_CODER_OK;
}
