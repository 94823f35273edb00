// Text of the variables of an answer, and which of them still lie under the names that
// were asked for: the common ground of the transaction handlers and the table walk.
#pragma once

#include <string>
#include <string_view>

#include "platform/afx/afx.h"
#include "platform/win32/windef.h"
#include "snmplib/coder/snmp_pdu.h"
#include "snmplib/text/oid_text_memo.h"
#include "snmplib/text/snmp_text_settings.h"

// The binding's name as dotted text (formatted as an OBJECT IDENTIFIER value, kind 2) and
// its value as text by the value's own type. A value with a NUL byte inside gives the
// text before the NUL, and *cut (when given) is then set (see SnmpValueTextCut). Returns
// 0; SNMP_TX_ERR_NAME_TEXT when the name does not format; SNMP_TX_ERR_VALUE_TEXT when the
// value does not (the noSuchName marker included). On failure the out texts are left as
// they were. The raw-mode setting comes from *rawMode when given (see SnmpRawModeReading).
// A name memo (one per column of a walk) writes names that follow each other without
// writing their shared start again; the text is the same.
int SnmpBindingText(const SnmpVarBind* binding, CString* name, CString* value, bool* cut = nullptr,
                    SnmpRawModeReading* rawMode = nullptr, OidTextMemo* nameMemo = nullptr);

// The same texts without CStrings, for a reader that copies them where they are kept: the
// name is the memo's text when a memo is given, otherwise written into *nameText; the
// value is written into *valueText (both reusable buffers). The views stay valid until the
// memo or the buffers change. The value view ends at the value text's first NUL, as a
// CString would; *cut as above. Returns as SnmpBindingText; on failure the views are empty.
int SnmpBindingTextViews(const SnmpVarBind* binding, std::string_view* name, std::string* nameText,
                         std::string_view* value, std::string* valueText, bool* cut,
                         SnmpRawModeReading* rawMode, OidTextMemo* nameMemo);

// Whether `text`, made of `value` by nms_snmp_value_to_text, ends early at a NUL byte of
// the value's octets: the text is then a cut of the value, not the value. (The hex form
// of octets is never shorter than they are, their plain form as long unless cut.)
bool SnmpValueTextCut(const SnmpValue& value, const char* text);

// A GETNEXT request of the names, in order, kept as the base that answers are matched
// against. Null when a name is not valid dotted text or memory runs out. Release with
// nms_snmp_free_pdu. No request id is drawn from the engine's counter.
SnmpPdu* SnmpMakeScopeBase(CStringList* names);

// Position i of an answer is in scope when its name lies under (or equals) name i of the
// base and the agent did not report it unknown. Positions past Count() are not in scope.
class SnmpScopeFlags {
  public:
    SnmpScopeFlags(const SnmpPdu* base, const SnmpPdu* response);
    ~SnmpScopeFlags();
    SnmpScopeFlags(const SnmpScopeFlags&) = delete;
    SnmpScopeFlags& operator=(const SnmpScopeFlags&) = delete;

    // The result of the match: 0 when at least one position is in scope, otherwise the
    // engine's code (no position in scope, or nothing to match).
    LONG Result() const { return result_; }
    bool InScope(DWORD position) const;
    const LONG* Flags() const { return flags_; }
    DWORD Count() const { return count_; }

  private:
    static constexpr DWORD kInlineFlags = 16;
    LONG inline_[kInlineFlags];
    LONG* flags_ = nullptr;  // inline_, or a heap array for longer answers
    DWORD count_ = 0;
    LONG result_ = 0;
};
