// Dotted text for a run of OIDs that share leading components, as the names of one column
// of a walk do: each text keeps what was written for the name before and writes only the
// components that differ.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/windef.h"
#include "snmplib/coder/snmp_oid.h"

class OidTextMemo {
  public:
    // The text nms_snmp_oid_to_text writes for the OID (empty for a null OID or one of no
    // components), in the memo: valid until the next call. Returns 0;
    // NMS_SNMP_ERR_BAD_TEXT for components missing behind a count, or
    // NMS_SNMP_ERR_NO_MEMORY, with an empty text.
    LONG Write(const SnmpOid* oid, std::string_view* text) noexcept;

    // The components of the OID written last: none before the first Write, after an empty
    // OID, or after running out of memory; a broken OID leaves them as they were. Valid
    // until the next Write.
    SnmpOid LastWritten() const noexcept {
        // Read only: the record's type has no const form.
        return SnmpOid{const_cast<DWORD*>(components_.data()),
                       static_cast<WORD>(components_.size())};
    }

    // After a Write that returned 0: how its OID compares with the one written before it
    // (as snmp_oid_compare does), -1, 0 or 1; 1 when none was. A walk learns from it
    // whether a column moved on, from the comparison the memo makes anyway.
    int LastOrder() const noexcept { return lastOrder_; }

  private:
    int lastOrder_ = 1;
    std::vector<DWORD> components_;
    // The length of the text through each component.
    std::vector<std::uint32_t> ends_;
    std::string text_;
};
