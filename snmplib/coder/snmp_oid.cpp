#include "snmplib/coder/snmp_oid.h"

#include "snmplib/coder/snmp_coder_alloc.h"

#include <cstdlib>
#include <cstring>

// The components live in the same block as the record, right after it.
SnmpOid* snmp_coder_new_oid(DWORD count) noexcept {
    auto* oid = static_cast<SnmpOid*>(std::malloc(sizeof(SnmpOid) + count * sizeof(DWORD)));
    if (oid == nullptr) {
        return nullptr;
    }
    oid->components = count != 0 ? reinterpret_cast<DWORD*>(oid + 1) : nullptr;
    oid->count = static_cast<WORD>(count);
    return oid;
}

SnmpOid* snmp_oid_create(const DWORD* components, DWORD count) noexcept {
    if (count >= SNMP_MAX_BUILD_LENGTH || (components == nullptr && count != 0)) {
        return nullptr;
    }
    SnmpOid* oid = snmp_coder_new_oid(count);
    if (oid != nullptr && count != 0) {
        std::memcpy(oid->components, components, count * sizeof(DWORD));
    }
    return oid;
}

SnmpOid* snmp_oid_copy(const SnmpOid* oid) noexcept {
    if (oid == nullptr) {
        return nullptr;
    }
    return snmp_oid_create(oid->components, oid->count);
}

void snmp_oid_free(SnmpOid* oid) noexcept {
    std::free(oid);
}

int snmp_oid_compare(const SnmpOid* a, const SnmpOid* b) noexcept {
    if (a == nullptr || b == nullptr) {
        return (a != nullptr) - (b != nullptr);
    }
    WORD common = a->count < b->count ? a->count : b->count;
    for (WORD i = 0; i < common; ++i) {
        if (a->components[i] != b->components[i]) {
            return a->components[i] < b->components[i] ? -1 : 1;
        }
    }
    return (a->count > b->count) - (a->count < b->count);
}

bool snmp_oid_is_prefix(const SnmpOid* prefix, const SnmpOid* oid) noexcept {
    if (prefix == nullptr || oid == nullptr || prefix->count > oid->count) {
        return false;
    }
    for (WORD i = 0; i < prefix->count; ++i) {
        if (prefix->components[i] != oid->components[i]) {
            return false;
        }
    }
    return true;
}
