/*
 * Creates, copies and frees a variable binding, which owns its copies of the name and the value.
 */
#include "snmplib/snmp_varbind.h"

#include <cstdlib>

#include "snmplib/snmp_coder_status.h"

SnmpVarBind* snmp_varbind_create(const SnmpOid* name, const SnmpValue* value) noexcept {
    if (name == nullptr) {
        return nullptr;
    }
    auto* binding = static_cast<SnmpVarBind*>(std::calloc(1, sizeof(SnmpVarBind)));
    if (binding == nullptr) {
        return nullptr;
    }
    binding->name = snmp_oid_copy(name);
    LONG status = SNMP_CODER_OK;
    if (value != nullptr) {
        status = snmp_value_copy(&binding->value, value);
    } else {
        // Without a value the binding carries the NULL type, as the names in a GET request do.
        binding->value.type = SNMP_TYPE_NULL;
    }
    // Both copies are checked together, so one cleanup serves either failure.
    if (binding->name == nullptr || status != SNMP_CODER_OK) {
        snmp_varbind_free(binding);
        return nullptr;
    }
    return binding;
}

SnmpVarBind* snmp_varbind_copy(const SnmpVarBind* binding) noexcept {
    if (binding == nullptr) {
        return nullptr;
    }
    // Copying through create makes a binding without a name yield null.
    return snmp_varbind_create(binding->name, &binding->value);
}

void snmp_varbind_free(SnmpVarBind* binding) noexcept {
    if (binding == nullptr) {
        return;
    }
    snmp_oid_free(binding->name);
    snmp_value_clear(&binding->value);
    std::free(binding);
}
