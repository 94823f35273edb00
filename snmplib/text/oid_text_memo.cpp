/*
 * Formats a run of OIDs as dotted text, reusing the text of the leading components each shares
 * with the one before. The components, their text and the end offset of each component are kept in
 * step between calls, and lastOrder_ records how the new OID sorts against the previous one. The
 * returned view points into the kept text, so it must be used before the next Write.
 */
#include "snmplib/text/oid_text_memo.h"

#include <new>

#include "snmplib/text/decimal_text.h"
#include "snmplib/text/snmp_engine_status.h"

LONG OidTextMemo::Write(const SnmpOid* oid, std::string_view* text) noexcept {
    *text = std::string_view();
    if (oid == nullptr || oid->count == 0) {
        lastOrder_ = components_.empty() ? 1 : -1;
        components_.clear();
        ends_.clear();
        text_.clear();
        return NMS_SNMP_OK;
    }
    if (oid->components == nullptr)
        return NMS_SNMP_ERR_BAD_TEXT;
    const DWORD* const components = oid->components;
    const std::size_t count = oid->count;
    try {
        const std::size_t comparable = count < components_.size() ? count : components_.size();
        const std::size_t shared =
            snmp_components_shared(components, components_.data(), static_cast<DWORD>(comparable));
        // The order must be settled before the kept components are cut back, since it reads them.
        if (components_.empty()) {
            lastOrder_ = 1;
        } else if (shared < comparable) {
            lastOrder_ = components[shared] < components_[shared] ? -1 : 1;
        } else {
            // One OID is a prefix of the other: the longer sorts later, and equal lengths give 0.
            lastOrder_ = (count > components_.size()) - (count < components_.size());
        }
        if (shared < components_.size()) {
            components_.resize(shared);
            ends_.resize(shared);
            text_.resize(shared == 0 ? 0 : ends_[shared - 1]);
        }
        for (std::size_t i = shared; i < count; ++i) {
            char digits[snmptext::kDecimalMax + 1];
            char* at = digits;
            if (i != 0)
                *at++ = '.';
            at = snmptext::WriteDecimal(at, static_cast<unsigned long long>(components[i]));
            text_.append(digits, static_cast<std::size_t>(at - digits));
            components_.push_back(components[i]);
            ends_.push_back(static_cast<std::uint32_t>(text_.size()));
        }
        *text = text_;
    } catch (const std::bad_alloc&) {
        // What is kept may be part written: start again from nothing next time.
        components_.clear();
        ends_.clear();
        text_.clear();
        return NMS_SNMP_ERR_NO_MEMORY;
    }
    return NMS_SNMP_OK;
}
