// SnmpVariable: one SNMP variable in text form (value, dotted OID, auxiliary label, value
// kind), as the probes build it from answers.
#pragma once

#include <string_view>

#include "platform/afx/afx.h"

class SnmpVariable : public CObject {
  public:
    SnmpVariable() = default;
    ~SnmpVariable() override = default;

    virtual CString GetValue();
    virtual int SetValue(CString newValue);  // returns 0
    virtual int SetOid(CString newOid);      // returns 0
    virtual CString GetOid();
    virtual int SetKind(int newKind);  // returns 0
    virtual int GetKind();
    // Sets all four fields; returns 0.
    virtual int SetAll(CString newValue, CString newOid, int newKind, CString newLabel);
    // SetAll with an empty label, copying each text once: for readers that fill variables
    // they make themselves, by the thousand.
    void Fill(std::string_view newValue, std::string_view newOid, int newKind);

    const CString& GetLabel() const { return label; }
    // The value and OID texts without a copy, for readers that only look at them.
    const CString& ValueText() const { return value; }
    const CString& OidText() const { return oid; }

    // Whether the value text holds the whole value. A CString holds no NUL, so the text of
    // a value with a NUL byte inside ends there: such a text must never compare equal to
    // anything, though it is shown as it is. A new value (SetValue, SetAll) is whole.
    bool ValueWhole() const { return !valueCut; }
    void MarkValueCut() { valueCut = true; }

  protected:
    CString value;
    CString oid;
    CString label;
    int kind = 0;

  private:
    bool valueCut = false;
};
