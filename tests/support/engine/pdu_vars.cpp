/*
 * Walks the PDU's linked variables and turns each name and value into text, putting the numeric
 * type in place of a value that can't be converted.
 */
#include "tests/support/engine/pdu_vars.h"

#include <cstdlib>

#include "snmplib/text/oid_text.h"
#include "snmplib/text/snmp_engine_status.h"
#include "snmplib/text/value_text.h"

namespace zent_test {

PduPairs PduVars(const SnmpPdu* pdu) {
    PduPairs out;
    for (const SnmpVarBind* b = pdu != nullptr ? pdu->first : nullptr; b != nullptr; b = b->next) {
        char name[NMS_OID_TEXT_MAX];
        nms_snmp_oid_to_text(b->name->components, b->name->count, name, sizeof name);
        char* text = nullptr;
        std::string value;
        if (nms_snmp_value_to_text(&b->value, nullptr, &text) == NMS_SNMP_OK) {
            // The converter hands over a heap buffer, so it is copied before being freed here.
            value = text;
            std::free(text);
        } else {
            value = "<type " + std::to_string(b->value.type) + ">";
        }
        out.emplace_back(name, value);
    }
    return out;
}

}  // namespace zent_test
