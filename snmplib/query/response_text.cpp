/*
 * Turns the variables of an SNMP answer into name and value text, and tells by position which of
 * them still lie under the names asked for. The CString form is a thin layer over the view form,
 * so both follow one rule for failures, NUL bytes and cut values. For scope, a caller first builds
 * a base request from its names, then matches an answer against it. The base must stay alive
 * during the match.
 */
#include "snmplib/query/response_text.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "snmplib/engine/snmp_request.h"
#include "snmplib/query/transaction_codes.h"
#include "snmplib/text/snmp_engine_status.h"
#include "snmplib/text/value_text.h"

// The comparison works because strlen stops at the first NUL: octets 61 00 62 have length 3, their
// text measures 1, and 1 < 3 reports a cut. Empty octets give 0 < 0, which is no cut.
bool SnmpValueTextCut(const SnmpValue& value, const char* text) {
    if (!text || !snmp_value_type_is_octets(value.type) || !value.octets) {
        return false;
    }
    return std::strlen(text) < value.octets->length;
}

int SnmpBindingTextViews(const SnmpVarBind* binding, std::string_view* name, std::string* nameText,
                         std::string_view* value, std::string* valueText, bool* cut,
                         SnmpRawModeReading* rawMode, OidTextMemo* nameMemo) {
    *name = std::string_view();
    *value = std::string_view();
    // The views are emptied before this check so that each early return leaves them empty, while
    // *cut keeps its old value on failure.
    if (!binding || !binding->name) {
        return SNMP_TX_ERR_NAME_TEXT;
    }
    std::string_view nameView;  // the memo's text, or *nameText
    if (nameMemo) {
        if (nameMemo->Write(binding->name, &nameView) != NMS_SNMP_OK) {
            return SNMP_TX_ERR_NAME_TEXT;
        }
    } else {
        SnmpValue nameValue{};
        nameValue.type = SNMP_TYPE_OBJECT_ID;
        nameValue.oid = binding->name;  // borrowed: the record is not cleared
        const LONG oidKind = SNMP_KIND_OID;
        if (nms_snmp_value_text(&nameValue, &oidKind, nameText) != NMS_SNMP_OK) {
            return SNMP_TX_ERR_NAME_TEXT;
        }
        nameView = *nameText;
    }
    if (nms_snmp_value_text(&binding->value, nullptr, rawMode, valueText) != NMS_SNMP_OK) {
        return SNMP_TX_ERR_VALUE_TEXT;
    }
    // The C form of the text ends at its first NUL, and so does a CString.
    std::string_view shown = *valueText;
    // Without a NUL, find gives npos and substr keeps the whole text.
    shown = shown.substr(0, shown.find('\0'));
    if (cut) {
        *cut = snmp_value_type_is_octets(binding->value.type) && binding->value.octets &&
               shown.size() < binding->value.octets->length;
    }
    *name = nameView;
    *value = shown;
    return SNMP_TX_OK;
}

int SnmpBindingText(const SnmpVarBind* binding, CString* name, CString* value, bool* cut,
                    SnmpRawModeReading* rawMode, OidTextMemo* nameMemo) {
    // Each text is made apart and copied into its CString once.
    std::string nameText;
    std::string valueText;
    std::string_view nameView;
    std::string_view valueView;
    const int result = SnmpBindingTextViews(binding, &nameView, &nameText, &valueView, &valueText,
                                            cut, rawMode, nameMemo);
    if (result != SNMP_TX_OK) {
        return result;
    }
    if (name) {
        name->AssignText(nameView);
    }
    if (value) {
        value->AssignText(valueView);
    }
    return SNMP_TX_OK;
}

SnmpPdu* SnmpMakeScopeBase(CStringList* names) {
    const LONG noId = 0;
    SnmpPdu* base = nullptr;
    if (nms_snmp_make_request(SNMP_PDU_GETNEXT, &noId, &base) != NMS_SNMP_OK) {
        nms_snmp_free_pdu(base);
        return nullptr;
    }
    if (names) {
        for (POSITION pos = names->GetHeadPosition(); pos;) {
            if (nms_snmp_add_var(base, names->GetNext(pos), nullptr) != NMS_SNMP_OK) {
                nms_snmp_free_pdu(base);
                return nullptr;
            }
        }
    }
    return base;
}

SnmpScopeFlags::SnmpScopeFlags(const SnmpPdu* base, const SnmpPdu* response) {
    // Answers of a few variables, the usual ones, are matched into the object itself; a
    // longer one into an array of the size the first match asked for.
    result_ = nms_snmp_match_vars_into(base, response, inline_, kInlineFlags, &count_);
    // Any other result, also a failure, keeps the inline array. For 20 variables the 16 inline
    // flags are too few, so the count reported here sizes the heap array that the second match
    // fills.
    if (result_ != NMS_SNMP_ERR_NO_MEMORY) {
        flags_ = inline_;
        return;
    }
    flags_ = static_cast<LONG*>(std::malloc(sizeof(LONG) * count_));
    // Without the array the flags stay null and the count is zero, so InScope answers false for
    // each position and Result keeps the no-memory code.
    if (!flags_) {
        count_ = 0;
        return;
    }
    result_ = nms_snmp_match_vars_into(base, response, flags_, count_, &count_);
}

SnmpScopeFlags::~SnmpScopeFlags() {
    // After a failed allocation flags_ is null, which free accepts.
    if (flags_ != inline_) {
        std::free(flags_);
    }
}

bool SnmpScopeFlags::InScope(DWORD position) const {
    return flags_ && position < count_ && flags_[position] == 1;
}
