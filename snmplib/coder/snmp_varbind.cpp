/*
 * Builds, copies and frees variable bindings, packing each one with its name, and optionally a
 * string value, into a single heap block. The two allocators lay out the block and leave the
 * contents to be filled in. Creating a binding fills such a block with deep copies, copying goes
 * through creation, and freeing undoes either layout.
 */
#include "snmplib/coder/snmp_varbind.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "snmplib/coder/snmp_coder_alloc.h"
#include "snmplib/coder/snmp_coder_status.h"

namespace {

// A binding and its name are one allocation: the name record follows the binding, and its
// components follow the name record.
SnmpOid* inline_name(SnmpVarBind* binding) {
    return reinterpret_cast<SnmpOid*>(binding + 1);
}

}  // namespace

// The name starts with count 0 whatever its capacity, and the value with type 0, so the caller
// must set both. Components are left uninitialised.
SnmpVarBind* snmp_coder_new_varbind(DWORD nameCapacity) noexcept {
    auto* binding = static_cast<SnmpVarBind*>(
        std::malloc(sizeof(SnmpVarBind) + sizeof(SnmpOid) + nameCapacity * sizeof(DWORD)));
    if (binding == nullptr) {
        return nullptr;
    }
    *binding = SnmpVarBind{};
    SnmpOid* name = inline_name(binding);
    name->components = nameCapacity != 0 ? reinterpret_cast<DWORD*>(name + 1) : nullptr;
    name->count = 0;
    binding->name = name;
    return binding;
}

SnmpVarBind* snmp_coder_new_varbind_with_octets(DWORD nameCapacity, DWORD valueLength) noexcept {
    // binding | name record | components | octets record (aligned) | bytes
    const std::size_t nameEnd =
        sizeof(SnmpVarBind) + sizeof(SnmpOid) + nameCapacity * sizeof(DWORD);
    // Rounds the end of the name up to the alignment of the octets record: with an alignment of 8,
    // a nameEnd of 100 gives (100 + 7) / 8 * 8 = 104, while 104 stays 104.
    const std::size_t octetsAt =
        (nameEnd + alignof(SnmpOctets) - 1) / alignof(SnmpOctets) * alignof(SnmpOctets);
    auto* block =
        static_cast<unsigned char*>(std::malloc(octetsAt + sizeof(SnmpOctets) + valueLength));
    if (block == nullptr) {
        return nullptr;
    }
    auto* binding = reinterpret_cast<SnmpVarBind*>(block);
    *binding = SnmpVarBind{};
    SnmpOid* name = inline_name(binding);
    name->components = nameCapacity != 0 ? reinterpret_cast<DWORD*>(name + 1) : nullptr;
    name->count = 0;
    binding->name = name;
    auto* octets = reinterpret_cast<SnmpOctets*>(block + octetsAt);
    octets->bytes = valueLength != 0 ? reinterpret_cast<BYTE*>(octets + 1) : nullptr;
    octets->length = valueLength;
    // Marks the record as part of this block, not an allocation of its own to be freed separately.
    octets->inBinding = 1;
    binding->value.octets = octets;
    return binding;
}

SnmpVarBind* snmp_varbind_create(const SnmpOid* name, const SnmpValue* value) noexcept {
    // An empty name may have null components; a non-zero count without components is refused
    // before the memcpy below could read from null.
    if (name == nullptr || (name->components == nullptr && name->count != 0)) {
        return nullptr;
    }
    SnmpVarBind* binding = snmp_coder_new_varbind(name->count);
    if (binding == nullptr) {
        return nullptr;
    }
    binding->name->count = name->count;
    if (name->count != 0) {
        std::memcpy(binding->name->components, name->components, name->count * sizeof(DWORD));
    }
    LONG status = SNMP_CODER_OK;
    if (value != nullptr) {
        status = snmp_value_copy(&binding->value, value);
    } else {
        binding->value.type = SNMP_TYPE_NULL;
    }
    // A failed value copy leaves the value zeroed, so the half-built binding can go through the
    // ordinary free.
    if (status != SNMP_CODER_OK) {
        snmp_varbind_free(binding);
        return nullptr;
    }
    return binding;
}

SnmpVarBind* snmp_varbind_copy(const SnmpVarBind* binding) noexcept {
    if (binding == nullptr) {
        return nullptr;
    }
    return snmp_varbind_create(binding->name, &binding->value);
}

void snmp_varbind_free(SnmpVarBind* binding) noexcept {
    if (binding == nullptr) {
        return;
    }
    // Only a name outside this block is freed separately; the inline one goes with the binding.
    if (binding->name != inline_name(binding)) {
        snmp_oid_free(binding->name);  // a name the holder put in place of its own
    }
    // Must come before the block is freed, since the value, and possibly its octets record, lies
    // inside it.
    snmp_value_clear(&binding->value);
    std::free(binding);
}
