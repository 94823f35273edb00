/*
 * Plain accessors of an SNMP variable's texts and kind, where each method that stores a value text
 * also drops the mark that the text was cut.
 */
#include "snmplib/query/snmp_variable.h"

#include <utility>

CString SnmpVariable::GetValue() {
    return value;
}

int SnmpVariable::SetValue(CString newValue) {
    value = std::move(newValue);
    // MarkValueCut must therefore follow the call that stores the value; a mark set before it is
    // lost.
    valueCut = false;
    return 0;
}

int SnmpVariable::SetOid(CString newOid) {
    oid = std::move(newOid);
    return 0;
}

CString SnmpVariable::GetOid() {
    return oid;
}

int SnmpVariable::SetKind(int newKind) {
    kind = newKind;
    return 0;
}

int SnmpVariable::GetKind() {
    return kind;
}

int SnmpVariable::SetAll(CString newValue, CString newOid, int newKind, CString newLabel) {
    value = std::move(newValue);
    valueCut = false;
    oid = std::move(newOid);
    kind = newKind;
    label = std::move(newLabel);
    return 0;
}

void SnmpVariable::Fill(std::string_view newValue, std::string_view newOid, int newKind) {
    value.AssignText(newValue);
    valueCut = false;
    oid.AssignText(newOid);
    kind = newKind;
    label.Empty();
}
