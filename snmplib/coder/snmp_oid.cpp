/*
 * Makes, copies, frees and compares object identifiers held in one allocation each. Ordering and
 * prefix tests both rest on snmp_components_shared, which finds where two runs first differ; the
 * callers then decide from that position and the two counts.
 */
#include "snmplib/coder/snmp_oid.h"

#include "snmplib/coder/snmp_coder_alloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// The components live in the same block as the record, right after it.
SnmpOid* snmp_coder_new_oid(DWORD count) noexcept {
    auto* oid = static_cast<SnmpOid*>(std::malloc(sizeof(SnmpOid) + count * sizeof(DWORD)));
    if (oid == nullptr) {
        return nullptr;
    }
    oid->components = count != 0 ? reinterpret_cast<DWORD*>(oid + 1) : nullptr;
    // Fits a WORD: snmp_oid_create stays below 485 and make_oid within SNMP_MAX_DECODED_OID.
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

DWORD snmp_components_shared(const DWORD* a, const DWORD* b, DWORD count) noexcept {
    // Names share long leading runs (a table's columns under its entry), so the run is
    // compared four components at a time.
    const std::size_t n = count;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t a0, a1, b0, b1;
        std::memcpy(&a0, a + i, sizeof a0);
        std::memcpy(&a1, a + i + 2, sizeof a1);
        std::memcpy(&b0, b + i, sizeof b0);
        std::memcpy(&b1, b + i + 2, sizeof b1);
        // This only shows that some component of the four differs; the loop below finds which.
        // With a difference at index 6 of 10, this stops at i = 4 and the loop walks on to 6.
        if (((a0 ^ b0) | (a1 ^ b1)) != 0)
            break;
    }
    while (i < n && a[i] == b[i])
        ++i;
    return static_cast<DWORD>(i);
}

int snmp_oid_compare(const SnmpOid* a, const SnmpOid* b) noexcept {
    if (a == nullptr || b == nullptr) {
        return (a != nullptr) - (b != nullptr);
    }
    const WORD common = a->count < b->count ? a->count : b->count;
    const DWORD at = snmp_components_shared(a->components, b->components, common);
    if (at < common) {
        return a->components[at] < b->components[at] ? -1 : 1;
    }
    return (a->count > b->count) - (a->count < b->count);
}

bool snmp_oid_is_prefix(const SnmpOid* prefix, const SnmpOid* oid) noexcept {
    if (prefix == nullptr || oid == nullptr || prefix->count > oid->count) {
        return false;
    }
    // A prefix with no components shares 0 of 0 and so matches every OID.
    return snmp_components_shared(prefix->components, oid->components, prefix->count) ==
           prefix->count;
}
