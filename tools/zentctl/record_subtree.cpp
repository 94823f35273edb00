/*
 * Checks what `zentctl record` was given before it is used. CheckRecordSubtree strips a leading
 * dot, lets the library judge the syntax, then splits the text and tests the arc count, each arc
 * and finally the first two arcs together. Each check relies on the ones before it, and the first
 * broken rule ends the call.
 */
#include "tools/zentctl/record_subtree.h"

#include <cstdint>
#include <vector>

#include "snmplib/text/oid_text.h"

namespace zentctl {

namespace {

// Held in 64 bits so that kMaxArc + 1 is a real larger number and does not wrap to 0.
constexpr std::uint64_t kMaxArc = 4294967295u;
// Digits of the largest arc; a longer run is shown by its length only.
constexpr std::size_t kMaxArcDigits = 10;

// Always returns at least one element. On the last arc `dot` is npos, and substr clamps the huge
// count to the end of the text.
std::vector<std::string> Arcs(const std::string& dotted) {
    std::vector<std::string> arcs;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = dotted.find('.', start);
        arcs.push_back(dotted.substr(start, dot - start));
        if (dot == std::string::npos) {
            return arcs;
        }
        start = dot + 1;
    }
}

// Keeps messages short: 20 digits are quoted whole, 21 become "a number of 21 digits".
std::string Shown(const std::string& arc) {
    return arc.size() <= 2 * kMaxArcDigits
               ? arc
               : "a number of " + std::to_string(arc.size()) + " digits";
}

}  // namespace

bool CheckRecordSubtree(const std::string& option, const std::string& text, std::string& dotted,
                        std::string& why) {
    // Only one dot is dropped, and `dotted` is already set when a later check fails.
    dotted = text.rfind('.', 0) == 0 ? text.substr(1) : text;
    // The library's own check first: digits and single dots, no empty arc.
    if (nms_snmp_oid_check(dotted.c_str(), nullptr) != 0) {
        why = option + " needs a dotted OID such as 1.3.6.1.2.1.1, not '" + text + "'";
        return false;
    }
    const std::vector<std::string> arcs = Arcs(dotted);
    if (arcs.size() > kMaxRecordSubtreeArcs) {
        why = option + " has " + std::to_string(arcs.size()) + " arcs; SNMP carries at most " +
              std::to_string(kMaxRecordSubtreeArcs);
        return false;
    }
    std::vector<std::uint64_t> values;
    for (std::size_t n = 0; n < arcs.size(); ++n) {
        const std::string& arc = arcs[n];
        const std::string which = "arc " + std::to_string(n + 1) + " of " + option;
        // The library reads a leading zero as octal; nobody writes an OID that way.
        if (arc.size() > 1 && arc[0] == '0') {
            why = which + " is written with a leading zero ('" + Shown(arc) +
                  "'); write arcs in decimal";
            return false;
        }
        const std::uint64_t value = arc.size() > kMaxArcDigits ? kMaxArc + 1 : std::stoull(arc);
        if (value > kMaxArc) {
            why = which + " is " + Shown(arc) + "; an arc is at most 4294967295";
            return false;
        }
        values.push_back(value);
    }
    if (values[0] > 2) {
        why = "the first arc of " + option + " is 0, 1 or 2, not " + arcs[0];
        return false;
    }
    // 1.40 is refused here, while 2.999 passes; a lone first arc has no second to test.
    if (values.size() > 1 && values[0] < 2 && values[1] > 39) {
        why = "under a first arc of 0 or 1 the second arc of " + option + " is 0 to 39, not " +
              arcs[1];
        return false;
    }
    return true;
}

bool CheckRecordCommunity(const std::string& option, const std::string& community,
                          std::string& why) {
    if (community.size() <= kMaxRecordCommunityBytes) {
        return true;
    }
    why = option + " is " + std::to_string(community.size()) + " bytes long; at most " +
          std::to_string(kMaxRecordCommunityBytes) + " are sent";
    return false;
}

}  // namespace zentctl
