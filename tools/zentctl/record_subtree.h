// The subtrees and community of `zentctl record`, checked before anything is sent: an OID
// that SNMP cannot carry, or a community the message cannot hold, is a usage error rather
// than a walk that fails on its first request.
#pragma once

#include <cstddef>
#include <string>

namespace zentctl {

// The most arcs an OID SNMP carries may have (what the library decodes in an answer).
inline constexpr std::size_t kMaxRecordSubtreeArcs = 128;
// The longest community, in bytes, that record sends: the longest an SNMP agent's
// community table holds.
inline constexpr std::size_t kMaxRecordCommunityBytes = 255;

// Checks the dotted OID `text` given with `option` (a leading dot is allowed, as snmpwalk
// writes OIDs) and sets `dotted` to it without the leading dot. Every arc is decimal
// without a leading zero and at most 4294967295; the first arc is 0, 1 or 2, and under 0
// and 1 the second is 0 to 39; at most kMaxRecordSubtreeArcs arcs. On failure returns
// false with `why` saying which rule the text breaks.
bool CheckRecordSubtree(const std::string& option, const std::string& text, std::string& dotted,
                        std::string& why);

// Checks the length of the community given with `option`; on failure says why.
bool CheckRecordCommunity(const std::string& option, const std::string& community,
                          std::string& why);

}  // namespace zentctl
